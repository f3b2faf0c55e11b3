// The settings program's sound recorder: a small window of its own, opened on one WAV file of
// the messages folder, to hear it and to record a new message over it.
//
// The file pickers of sound messages open it with the right button on a line, the
// audio-message dialog on the copy of the reference sound it has just made. It is modal over
// the window that opened it (a picker or the audio-message dialog, themselves modal), and
// frees itself once closed.
//
// Listening plays the file through the platform's sound-file play; recording captures the
// default input through the platform's capture, in the sound format of every recording of the
// suite (G.711 mu-law, 8,000 samples a second, mono), and writes a WAV file of that format
// (plat::audio::MuLawWaveWriter). The take goes into a file beside the message and replaces
// it only once whole (Arrêter): a take ended any other way (the window closed, a write that
// fails, the microphone lost) leaves the message as it was.
//
// A file that cannot be read, that is not a WAV file or whose sound cannot be decoded is
// refused with a box before the window opens; no capture device, no sound output and a take
// that cannot be written are boxes too (through the program's message-box service). Texts
// are French in every language.
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio/capture.h"
#include "platform/audio/wave_writer.h"
#include "platform/forms/form.h"

class QLabel;
class QTimer;
class QWidget;
class TPanel;
class TQSBouton;

class TFormEnregistreurSon : public plat::Form {
  Q_OBJECT

 public:
  // chemin: the local path of the file.
  TFormEnregistreurSon(QWidget* owner, std::string chemin);
  ~TFormEnregistreurSon() override;

  std::int32_t PosX = 0;
  std::int32_t PosY = 0;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QLabel* LabelFichier;  // the file's name
  QLabel* LabelEtat;     // stopped, playing, recording
  QLabel* LabelDuree;    // the sound's length; how far playing or recording has gone
  TPanel* PanelButtons;
  TQSBouton* BtnEcouter;
  TQSBouton* BtnArreter;
  TQSBouton* BtnEnregistrer;
  TQSBouton* BtnFermer;

  enum class TEtat { Arrete, Lecture, Enregistrement };
  TEtat Etat() const { return etat_; }
  const std::string& Chemin() const { return chemin_; }
  // Bytes (samples) of the take in progress.
  std::uint32_t OctetsEnregistres() const { return octets_; }

  // False, after a box naming the file, when it cannot be read, is not a WAV file or holds a
  // sound that cannot be decoded; true with the window showing the sound's length.
  bool LitFichier();

  void BtnEcouterClick();
  void BtnArreterClick();  // ends the playing, or ends the take and keeps it
  void BtnEnregistrerClick();
  void BtnFermerClick();

  // What the timer does: follows the playing, writes what was captured.
  void Avance();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;

 private:
  void Capte(const std::int16_t* echantillons, int n);  // the capture's thread
  // Writes what the capture has handed on; false when the write failed.
  bool EcritCapture();
  // Ends the take: kept (the message replaced) or given up (the message left as it was).
  void FinPrise(bool garde);
  void AbandonnePrise(const std::string& message);
  void MajAffichage();

  std::string chemin_;
  TEtat etat_ = TEtat::Arrete;
  double duree_ = 0;  // of the file, in seconds
  QTimer* timer_;
  plat::audio::Capture capture_;
  std::string capte_;  // captured, not yet written; under the capture's lock
  plat::audio::MuLawWaveWriter prise_;
  std::uint32_t octets_ = 0;
};

// The program's sound recorder (TOuvreEnregistreurSon): the window, modal over the active
// window, on parametre (a name in repertoireTravail, or a whole path). Returns once the
// window is closed, or at once after the box when the file cannot be heard.
void OuvreEnregistreurSon(const std::string& parametre, const std::string& repertoireTravail);
