// The player's start-up and end (WinMain), its composition root: it makes the player's state
// (TEtatFilm) and its four threads on channel 0 (playback, sound output, recorded sound,
// measures), hands the state, the channel set and the playback cursor (the owners it is
// made with, the process's in the program) to the threads and to the main window it makes,
// runs the message loop, then sets the stop flag, waits a little and deletes the threads in
// creation order. Channel 0's buffers and locks, the command line and the folders come
// before the threads.
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "player/etat_film.h"
#include "viewer/live/proprietaires.h"

class Th_Lecteur_Magneto;
class TH_Son;
class ThMagnetoSon;
class ThMagnetoMesures;
class TLecteurKP9_Principale;

// The player's four threads, made by the start-up (TDemarrageLecteur::CreeThreads), deleted by
// it (TDemarrageLecteur::Termine).
struct TThreadsLecteur {
  TThreadsLecteur();
  ~TThreadsLecteur();  // Detruit
  // Each thread ended and deleted, in creation order.
  void Detruit();
  std::unique_ptr<Th_Lecteur_Magneto> Lecteur;  // the film's playback, on the film's state
  std::unique_ptr<TH_Son> Son;                  // sound output
  std::unique_ptr<ThMagnetoSon> MagnetoSon;     // the film's recorded sound (pcm)
  std::unique_ptr<ThMagnetoMesures> Mesures;    // the film's measures (msr)
};

class TDemarrageLecteur {
 public:
  // On the process's owners (ProprietairesDuProcessus), or on those given.
  TDemarrageLecteur();
  explicit TDemarrageLecteur(const TProprietaires& proprietaires);
  ~TDemarrageLecteur();
  TDemarrageLecteur(const TDemarrageLecteur&) = delete;
  TDemarrageLecteur& operator=(const TDemarrageLecteur&) = delete;

  // The player's state, which the window and the threads are given, and the owners they are
  // given with it.
  TEtatFilm& Film() { return film_; }
  const TProprietaires& Proprietaires() const { return proprietaires_; }
  const TThreadsLecteur& Threads() const { return threads_; }

  // Steps 1 to 5: everything before the window (the tests call them one by one).
  void Prepare(const std::string& ligneCommande);
  void CreeThreads();
  // Step 6: the main window on the player's state, not shown yet; the playback thread's
  // pictures go to it while it lives.
  TLecteurKP9_Principale* CreeFenetre();
  // Step 7 after the loop.
  void Termine();

 private:
  const TProprietaires proprietaires_;
  TEtatFilm film_;
  TThreadsLecteur threads_;
  QPointer<TLecteurKP9_Principale> fenetre_;  // read on the main thread only
};

// The whole program; the exit code of the message loop.
int WinMainLecteur(const std::string& ligneCommande);
