// The export dialog of the viewer ("Cr\xE9" "ation d'un film"): one camera, one period, one
// format (the stand-alone player's film set, AVI or WMV), the output file (a save dialog, or
// a name typed for the recorder's fixed export folder), the export with its progress and
// Stop button, its result message, and two follow-ups: viewing the film just written and
// copying the stand-alone player beside it with an Autorun.inf.
//
// Modal, created by its caller (the playback panel's film button, the search dialog) and
// deleted after it closes. Main thread only.
#pragma once

#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/datetime/datetime.h"
#include "platform/forms/form.h"
#include "viewer/export/export_film.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSlider;
struct TDelaisViewer;
class TJeuVoies;
struct TModeleSites;
struct TSessionMagneto;
class TQSBouton;

// What the export keeps between two openings of the dialog: the period last asked and the film
// name last chosen (0 or empty at start, the search dialog proposes its line's minute), and the
// AVI export's stop flag, which the dialog's Stop button sets while the export runs on the main
// thread. One per process (EtatExport); a test starts from a fresh one
// (EtatExport = TEtatExport{}).
struct TEtatExport {
  plat::dt::TDateTime DateExport = 0;
  std::int32_t HeureDebExport = 0, MinuteDebExport = 0, SecondeDebExport = 0;
  std::int32_t HeureFinExport = 0, MinuteFinExport = 0, SecondeFinExport = 0;
  std::string NomFilmExport;
  std::atomic<bool> ArretExport{false};

  TEtatExport() = default;
  TEtatExport(const TEtatExport& e) { *this = e; }
  TEtatExport& operator=(const TEtatExport& e);
};
extern TEtatExport EtatExport;

class TDCreationAvi : public plat::Form {
 public:
  // session: the film marks and the camera the caller proposes; voies: channel 0's camera and
  // recorder (a zone client's, the export's source); sites: the cameras and the sites, the
  // user's name; delais: the waits of the recorder's requests the export makes.
  TDCreationAvi(QWidget* owner, const TSessionMagneto& session, TJeuVoies& voies,
                const TModeleSites& sites, const TDelaisViewer& delais);

  std::vector<TCameraExport> CamerasExport;
  std::string CheminFilm;

  QComboBox* ListeCamera = nullptr;
  QDateEdit* DateFilm = nullptr;
  QLineEdit *HeureDeb = nullptr, *MinuteDeb = nullptr, *SecondeDeb = nullptr;
  QLineEdit *HeureFin = nullptr, *MinuteFin = nullptr, *SecondeFin = nullptr;
  QRadioButton *FlagWMF = nullptr, *FlagAVI = nullptr, *FlagKP9 = nullptr;
  QCheckBox *FlaAudio = nullptr, *FlagMesures = nullptr;
  QGroupBox* GroupeAVI = nullptr;
  QSlider* Compression = nullptr;
  TQSBouton *QSBouton1 = nullptr, *BoutonStop = nullptr, *QSBouton2 = nullptr,
            *BoutonCopierLecteur = nullptr, *BoutonVisu = nullptr;
  QLabel* LabelInfo = nullptr;
  QProgressBar* Jauge = nullptr;
  QTimer Timer1;

  void ChargeListeCameras();
  void MajFlagMesures();
  void FlagKP9Click();
  void FlagAVIClick();
  void FlagWMFClick();
  void Timer1Timer();
  void BoutonVisuClick();
  void BoutonCopierLecteurClick();
  void AvanceJauge();
  // The request of the dialog's current fields (camera, period, options, source).
  TDemandeExport Demande() const;
  // The output path with the format's extension (empty when the format has none).
  std::string AvecExtension(const std::string& chemin) const;

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;

 private:
  bool enCours_ = false;
  const TSessionMagneto& session_;
  TJeuVoies& voies_;
  const TModeleSites& sites_;
  const TDelaisViewer& delais_;
};

// Shows the dialog modally (owner: the caller's window) with the owners its caller hands, and
// deletes it.
void ExecuteCreationAvi(QWidget* owner, const TSessionMagneto& session, TJeuVoies& voies,
                        const TModeleSites& sites, const TDelaisViewer& delais);
