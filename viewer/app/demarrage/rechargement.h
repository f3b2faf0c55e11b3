// Configuration reload and upload. When the settings program has edited the viewer's copy
// of the configuration on this workstation, it sends "Reload" to the configuration port; the
// viewer listening there (UDPConfig) uploads its thirteen record files to its recorder, one
// connection each ("TRF_BDD;name;" and the file bytes), asks it to reload and restart
// ("FIN_TRF;RELOAD;"), tells the operator and closes.
//
// The socket listens on every address, so the datagram is taken only from the recorder the
// record names and from this machine's loopback (where the settings program sends it); any
// other sender is written to the general log and dropped: a stranger must not be able to
// make the viewer push its configuration and close.
//
// Everything runs on the main thread; the upload blocks the window until it ends.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>

#include "platform/forms/sequence.h"
#include "viewer/core/delais_viewer.h"

class TLecteurPrincipale;
struct TModeleSites;

// The files of the data folder sent by the upload, in this order.
inline constexpr int kNbFichiersEnvoyes = 13;
extern const char* const FichiersConfigurationEnvoyes[kNbFichiersEnvoyes];

// The datagram as the listener reads it (at most 300 bytes), every byte of it, equals "RELOAD"
// without regard to case (the settings program's "Reload" is one). Any other datagram is
// written to the general log and ignored.
bool EstDatagrammeReload(const std::string& datagramme);
// The sender (dotted address) may ask for a reload: the recorder's address (the site model's)
// or 127.0.0.1.
bool ExpediteurReloadAccepte(const TModeleSites& sites, const std::string& expediteur);

class TRechargementConfiguration : public QObject {
 public:
  // sites: the site model giving the recorder and the modes; delais: the upload's waits.
  TRechargementConfiguration(TLecteurPrincipale* fenetre, const TModeleSites& sites,
                             const TDelaisViewer& delais);

  QTimer TimerReload;  // one-shot, 10 ms

  // One datagram of UDPConfig with its sender.
  void UDPConfigDataAvailable(const std::string& datagramme, const std::string& expediteur);
  // The upload.
  void TimerReloadTimer();
  // One file of the data folder on a fresh connection: 0, or -1 after a connection or write
  // error (the operator has been told).
  int EnvoieFichierConfiguration(const std::string& nom);
  int EnvoieFinTransfert();

 private:
  TLecteurPrincipale* fenetre_;
  const TModeleSites& sites_;
  const TDelaisViewer& delais_;
  bool curseur_ = false;
  void RestaureCurseur();
  // The upload's steps, a pause after each file.
  plat::TSequence EnvoieConfiguration();
};

// The main window's upload module (made on first use, a child of the window, with the
// window's owners).
TRechargementConfiguration& RechargementDe(TLecteurPrincipale& fenetre);
