/*
 * Runs one pass at a time on the decoding thread. PasseDirectX looks up the tile's control, lets
 * EtatTuile settle what the tile shows, has Active connect the graph while the control's Tag is 0,
 * then lets Decoupe cut pictures that Remet hands over. The passes share the work buffer and
 * cleVoulue_: wherever this code empties the buffer it also sets cleVoulue_, so that cutting
 * resumes on a key picture. The channel lock is held just long enough to read or change flags and
 * is released before any sleep.
 */
#include "viewer/live/th_decode_client_dx.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "platform/thread/thread.h"
#include "suite/rotating_log.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/live/liaison_directx.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/picture_cutting.h"
#include "viewer/live/qs_directx2.h"
#include "viewer/live/th_transport_client.h"

namespace {

// The field is a plain integer, so atomic_ref makes the increment atomic without taking the
// channel lock. Relaxed order is enough because the count publishes no other data.
void CompteImage(TVoie& v) {
  std::atomic_ref<std::int32_t>(v.NbImagesMesure).fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

TH_DecodeClientDX::TH_DecodeClientDX(bool suspendu, int voie, TJeuVoies& voies, TTuiles& tuiles,
                                     TThreadsDirect& threadsDirect, TModulesDecodage modules,
                                     TModulesDirectX directX, const DelaisDecodage& delais,
                                     const DelaisRemiseDirectX& remise,
                                     const DecodeursVideo& decodeurs)
    : TH_DecodeClient(suspendu, voie, voies, threadsDirect, std::move(modules), delais, decodeurs),
      tuiles_(tuiles),
      directX_(std::move(directX)),
      remise_(remise),
      tamponRemise_(new std::uint8_t[kTailleRemiseDirectX]) {}

TH_DecodeClientDX::~TH_DecodeClientDX() {
  // The loop uses this class's members: it ends before they go.
  Terminate();
  // Once the thread has ended, controleRemis_ and zoomRemis_ can no longer change, so the code
  // below reads them without a lock.
  WaitFor();
  // A picture still pending at a push source points into the hand-off buffer, which goes
  // now: it is waited for or withdrawn. Only controls still in the tables are touched (a
  // control that is gone has taken its graph with it).
  for (int t = 0; t < kNbTuilesMax && controleRemis_ != nullptr; ++t) {
    if (tuiles_.ControlesDirectX[t].load() == controleRemis_) controleRemis_->AttendPrise();
  }
  if (zoomRemis_ != nullptr && tuiles_.ControleZoomDirectX.load() == zoomRemis_) {
    zoomRemis_->AttendPrise();
  }
}

void TH_DecodeClientDX::Log(const char* texte) {
  EcritLogDecodeClient(Voie(), texte);
}

// Tile state, every pass: the control shows, or (fault, no signal) the ordinary picture on
// which the fault picture is drawn. The main thread does the showing; it is asked only when
// the wanted state changes.
bool TH_DecodeClientDX::EtatTuile(TQSDirectX2* controle, bool surTuile) {
  const int voie = Voie();
  TVoie& v = voies_[voie];
  bool defaut = false, pasDeSignal = false;
  // If the lock is not obtained both flags stay false, and the pass goes on as for a healthy
  // channel.
  if (voies_.Verrou(voie) == 0) {
    defaut = v.Defaut != 0;
    pasDeSignal = v.PasDeSignal != 0;
    voies_.Libere(voie);
  }
  if (surTuile) {
    const int voulu = (defaut || pasDeSignal) ? 0 : 1;
    // The tile number is compared too: a channel moved to another tile needs a new request even
    // when the wanted state is the same.
    if (voulu != etatMontre_ || Tuile() != tuileMontree_) {
      etatMontre_ = voulu;
      tuileMontree_ = Tuile();
      if (voulu == 0 && controle != nullptr) controle->Clear();
      const int tuile = Tuile();
      // The tile number and state are copied, so the posted call does not depend on this object
      // when it runs. The tile set is captured by reference and must still exist then.
      plat::PostToMainThread(
          [&tuiles = tuiles_, tuile, voulu] { MontreControleTuile(tuiles, tuile, voulu == 1); });
    }
  }
  // A missing signal alone changes what is shown, but cutting goes on; only a fault ends the pass
  // below.
  if (!defaut) return true;

  if (donneesPasse_) {
    // Eleven passes with data: the camera is taken as healthy again.
    if (++passesDefaut_ > 10 && voies_.Verrou(voie) == 0) {
      v.Defaut = 0;
      voies_.Libere(voie);
    }
  } else if (surTuile && controle != nullptr && controle->Tag.load() != 0 && connecte_) {
    passesDefaut_ = 0;
    Desactive();
    // The literal is split after each \xE9 because a hex escape takes in every hex digit that
    // follows, and c and f are hex digits.
    Log("DX : D\xE9"
        "connexion (d\xE9"
        "faut)");
    // Makes the next Active call PlaceImageTuile; RelacheDirectX, which also deactivates, does not
    // set it.
    deconnecteDefaut_ = true;
  }
  SleepOrTerminated(remise_.Defaut);
  VideTravail();
  cleVoulue_ = true;
  return false;
}

void TH_DecodeClientDX::Active(TQSDirectX2* controle) {
  (void)controle;
  const int tuile = Tuile();
  const std::int32_t codec = CodecFlux();
  // When this reports false, nothing is changed here, and a later pass tries again while the
  // control's Tag is still 0.
  const bool fait = ChangeGrapheSousVerrou(
      tuiles_, [this] { return Terminated(); },
      [this](const std::function<void()>& f) { Synchronize(f); },
      [this](int ms) { SleepOrTerminated(ms); }, remise_.Activation,
      [this, tuile, codec] {
        if (directX_.ReconnecteGraphe) directX_.ReconnecteGraphe(true, tuile, codec);
      });
  if (!fait) return;
  etatMontre_ = 1;  // the activation shows the control
  Log("DX : CONNEXION");
  VideTravail();
  cleVoulue_ = true;
  if (deconnecteDefaut_) {
    Synchronize([tuile] { PlaceImageTuile(tuile); });
    deconnecteDefaut_ = false;
  }
  // After the activation the thread starts again from fresh bytes.
  const int voie = Voie();
  // The transport thread is looked up and its fill reset under one hold of the channel lock, which
  // drops the bytes it received before the activation.
  if (voies_.Verrou(voie) == 0) {
    if (TH_TransportClient* t = threadsDirect_.ThTransport[voie]) t->RemplissageReception = 0;
    voies_.Libere(voie);
  }
  connecte_ = true;
}

void TH_DecodeClientDX::Desactive() {
  const int tuile = Tuile();
  const std::int32_t codec = CodecFlux();
  Synchronize([this, tuile, codec] {
    if (directX_.ReconnecteGraphe) directX_.ReconnecteGraphe(false, tuile, codec);
  });
  connecte_ = false;
  // Forgetting the shown state makes the next EtatTuile on a tile ask the main thread again.
  etatMontre_ = -1;
}

void TH_DecodeClientDX::PasseDirectX() {
  const bool surTuile = LieTuileDecodage() == 0;
  TQSDirectX2* controle = surTuile ? tuiles_.ControlesDirectX[Tuile()].load() : nullptr;
  if (!EtatTuile(controle, surTuile)) return;
  if (surTuile && controle != nullptr && controle->Tag.load() == 0) Active(controle);
  Decoupe(controle, surTuile);
}

void TH_DecodeClientDX::RelacheDirectX() {
  etatMontre_ = -1;
  if (LieTuileDecodage() != 0) return;
  TQSDirectX2* controle = tuiles_.ControlesDirectX[Tuile()].load();
  // Only a graph that this thread connected itself is taken down.
  if (controle == nullptr || controle->Tag.load() == 0 || !connecte_) return;
  Desactive();
  Log("DX : D\xE9"
      "connexion");
  SleepOrTerminated(remise_.Repos);
}

// One picture of the work buffer to the tile's control (and the zoom window's); false when
// it cannot be handed over.
bool TH_DecodeClientDX::Remet(TQSDirectX2* controle, std::int32_t debut, std::int32_t longueur) {
  const int voie = Voie();
  try {
    // The last picture must have been taken before its buffer is rewritten.
    controle->AttendPrise();
    if (zoomRemis_ != nullptr) {
      zoomRemis_->AttendPrise();
      zoomRemis_ = nullptr;
    }
    std::memcpy(tamponRemise_.get(), TamponTravail.get() + debut, std::size_t(longueur));
    // A member, not a local: the control keeps its address beyond this call, until the picture is
    // taken.
    longueurRemise_ = longueur;
    controle->SetPointeur(tamponRemise_.get(), &longueurRemise_);
    controleRemis_ = controle;
    ++nbRemises_;

    // The tile under the mouse counts from 1, so channel 3 matches the value 4. Each function is
    // tested before its call because calling an empty one would throw.
    const bool zoomSuit = directX_.ZoomVisible && directX_.ZoomVisible() &&
                          directX_.DerniereSourisTuile &&
                          directX_.DerniereSourisTuile() == voie + 1;
    if (zoomSuit) {
      // The first picture found while the window follows goes to the tile alone and asks for a key
      // picture; from the next one on, both controls share the same buffer and length. That is why
      // both are waited for before the next copy.
      if (zoomAlimente_) {
        TQSDirectX2* zoom = tuiles_.ControleZoomDirectX.load();
        if (zoom != nullptr && VerrouDirectX() == 0) {
          zoom->SetPointeur(tamponRemise_.get(), &longueurRemise_);
          zoomRemis_ = zoom;
          ++nbRemisesZoom_;
          LibereDirectX();
        }
      } else {
        // The zoom window's decoder starts on the next key picture.
        zoomAlimente_ = true;
        cleVoulue_ = true;
      }
    } else {
      zoomAlimente_ = false;
    }
  } catch (const std::exception& e) {
    char texte[160];
    std::snprintf(texte, sizeof texte,
                  "DX D\xE9"
                  "code %d: %.100s",
                  voie + 1, e.what());
    Log(texte);
    EcritLogRedirorurazur(texte, 0);
  } catch (...) {
    char texte[160];
    std::snprintf(texte, sizeof texte,
                  "DX D\xE9"
                  "code %d: %.100s",
                  voie + 1, "?");
    Log(texte);
    EcritLogRedirorurazur(texte, 0);
  }
  CompteImage(voies_[voie]);
  return true;
}

void TH_DecodeClientDX::Decoupe(TQSDirectX2* controle, bool surTuile) {
  const int voie = Voie();
  const std::int32_t codec = CodecFlux();
  // The same fill as at the previous search is taken to mean that nothing new has arrived.
  if (RemplissageTravail == remplissagePrecedent_) return;
  remplissagePrecedent_ = RemplissageTravail;
  // An MJPEG buffer is searched only above 1000 bytes; the other codecs from the first byte.
  const std::int32_t limite = codec == kCodecMjpeg ? 1000 : 0;
  while (RemplissageTravail > limite && !Terminated()) {
    // Read again before each picture, so switching live off takes effect between two pictures. A
    // failed lock also ends the pass, and the bytes stay in the buffer.
    bool actif = false;
    if (voies_.Verrou(voie) == 0) {
      actif = voies_[voie].DirectActif != 0;
      voies_.Libere(voie);
    }
    if (!actif) return;

    std::int32_t fin = 0;
    std::int32_t debut = kPasDImage;
    const std::uint8_t* t = TamponTravail.get();
    if (codec == kCodecMpeg4) {
      debut = TrouveImageMPEG4(t, RemplissageTravail, cleVoulue_, fin);
    } else if (codec == kCodecMjpeg) {
      // No key flag here: each JPEG picture decodes on its own.
      debut = TrouveImageJPEG(t, RemplissageTravail, fin);
    } else {
      debut = TrouveImageH264(t, RemplissageTravail, cleVoulue_, fin, voie);
    }

    if (debut >= 0) {
      cleVoulue_ = false;
      // fin lies just past the picture: debut 120 and fin 5120 give 5000 bytes, and retiring up to
      // 5120 also drops the 120 bytes in front.
      const std::int32_t longueur = fin - debut;
      // The bound is on the picture's end, so its length also fits the hand-off buffer, into which
      // Remet copies without a check of its own.
      const bool remettable = surTuile && controle != nullptr && controle->Tag.load() != 0 &&
                              debut + longueur <= kTailleRemiseDirectX;
      if (!remettable) {
        char texte[80];
        std::snprintf(texte, sizeof texte,
                      "DX : ERREUR D\xE9"
                      "code %d / %d",
                      finConsommee_ + 10, RemplissageTravail);
        Log(texte);
        // The picture goes: the next pass starts with what follows it.
        Retire(fin);
        const bool zoomSuit = directX_.DerniereSourisTuile &&
                              directX_.DerniereSourisTuile() == voie + 1 && directX_.ZoomVisible &&
                              directX_.ZoomVisible();
        // Remet, which otherwise clears this flag, is not reached on this path.
        if (!zoomSuit) zoomAlimente_ = false;
        return;
      }
      const auto debutRemise = std::chrono::steady_clock::now();
      Remet(controle, debut, longueur);
      if (codec == kCodecH264) {
        SleepOrTerminated(remise_.ApresH264);
      } else if (codec == kCodecMpeg4) {
        SleepOrTerminated(remise_.ApresMpeg4);
      }
      imageDepuisDelestage_ = true;
      // The time noted includes the wait for the previous picture and the pause after the
      // hand-off.
      tempsImage_.Note(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debutRemise)
              .count());
      finConsommee_ = debut + longueur;
      rates_ = 0;
      Retire(finConsommee_);
      continue;
    }

    if (debut == kImageH264Refusee) {
      cleVoulue_ = true;
      VideTravail();
    } else {
      // Misses while a key picture is still awaited do not count. Otherwise H.264 keeps its buffer
      // through ten misses and empties it on the eleventh, the other codecs on the fifty-first; a
      // picture handed over resets the count.
      if (!cleVoulue_) ++rates_;
      if (rates_ > (codec == kCodecH264 ? 10 : 50)) {
        VideTravail();
        cleVoulue_ = true;
        rates_ = 0;
      }
    }
    if (codec == kCodecH264) SleepOrTerminated(10);
    // Unless it was emptied above, the buffer keeps its incomplete picture for the next pass to
    // finish.
    return;
  }
}
