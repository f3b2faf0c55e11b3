/*
 * Takes one motion-JPEG picture out of a channel's work buffer, decodes it at a reduced scale and
 * shows it in a tile, or returns it decoded for the preview channel. TraiteImageMJPEG leads:
 * SautMJPEG decides whether to skip a picture, ScanneMJPEG finds the one to take, EchelleMJPEG
 * picks the scale, and DessineImageMJPEG draws on the main thread. The counts kept per channel
 * between calls feed the next decision, so each exit after a picture has been found updates them.
 */
#include "viewer/live/mjpeg_live.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/datetime/clock.h"
#include "suite/rotating_log.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/th_affichage.h"
#include "viewer/live/th_decode_client.h"
#include "viewer/live/th_transport_client.h"
#include "viewer/live/tile_picture.h"

namespace {

// Counts of one channel's motion-JPEG pictures.
struct EtatMJPEG {
  std::int32_t DerniereTaille = 0;
  std::int32_t NbImages = 0;
  std::int64_t DebutComptage = 0;
  // In SteadyMs time; 0 means the channel has not been handled yet, which starts a fresh count.
  std::int64_t DernierAppel = 0;
  std::int32_t Cadence = 0;
  // The quality for which the channel's picture size was last reset. No quality is -1, so the
  // first picture triggers the reset.
  std::int32_t QualiteEchelle = -1;
  std::int32_t Alternance = 0;
  // Atomic because DerniereEchelleMJPEG may read it from a thread other than the decoding one.
  std::atomic<int> Echelle{1};
  // The picture handed to the tile, grown to the largest picture and kept.
  std::vector<std::uint8_t> Image;
  std::int32_t LongueurImage = 0;
  char Camera[21] = "";
};
EtatMJPEG Etats[kNbVoies];

// A channel idle for this long, or showing another camera, counts afresh.
constexpr std::int64_t kReposMs = 1000;

bool EstDebut(const std::uint8_t* t, std::int32_t n, std::int32_t i) {
  // The third byte is tested too, so the bound is i + 2 < n: a start cut off at the end of the
  // buffer is not counted until its third byte has arrived.
  return i + 2 < n && t[i] == 0xFF && t[i + 1] == 0xD8 && t[i + 2] == 0xFF;
}

// Runs on the main thread while the decoding thread's picture buffer is left untouched. The
// channel lock covers the loading and the drawing of the detections, which read the channel; it is
// released before the other views are redrawn.
void DessineImageMJPEG(TJeuVoies& voies, int voie, int tuile, const EnvironnementAffichage& env,
                       const TModulesDecodage& modules) {
  EtatMJPEG& etat = Etats[voie];
  TImageTuile* cible = ImageTuile(tuile);
  if (cible != nullptr && etat.LongueurImage > 0 && voies.Verrou(voie) == 0) {
    if (cible->ChargeBmp(etat.Image.data(), etat.LongueurImage) && env.MontrerMouvements)
      DessineDetections(cible->Picture(), voies[voie]);
    voies.Libere(voie);
  }
  modules.AfficheMultiVues(voie);
  if (env.ZoomVisible && env.DerniereSourisTuile == voie + 1) modules.AfficheZoomLive();
}

}  // namespace

// An unknown size gives 1, so the picture is decoded whole and its size can be learnt. Qualities 2
// and 3 look at the height only. For a 1920 x 1080 picture in a tile 320 wide and 240 high,
// quality 2 gives 8 (240 < 270), quality 3 gives 4 (240 < 540) and quality 4 gives 4 (240 < 270).
int EchelleMJPEG(int qualite, int H, int W, int h, int w, bool plein) {
  if (H == 0 || W == 0) return 1;
  switch (qualite) {
    case 1:
      return 8;
    case 2:
      if (h < H / 4) return 8;
      if (h < 3 * H / 4) return 4;
      return 2;
    case 3:
      if (h < H / 6) return 8;
      if (h < H / 2) return 4;
      if (h < 3 * H / 4) return 2;
      return 1;
    default:
      if (plein) return 1;
      if (h < H / 8 || w < W / 8) return 8;
      if (h < H / 4 || w < W / 4) return 4;
      if (h < H / 2 || w < W / 2) return 2;
      return 1;
  }
}

int SautMJPEG(int fluidite, int nbTuiles, std::int32_t remplissageReception,
              std::int32_t remplissageTravail, std::int32_t derniereTaille, std::int32_t nbImages,
              std::int64_t msEcoulees, std::int32_t& cadence) {
  // Stays -1 on the early returns, which tells the caller to keep the rate it had.
  cadence = -1;
  const std::int64_t limite =
      derniereTaille > 0 ? 2 * static_cast<std::int64_t>(derniereTaille) : 150'000;
  if (remplissageReception > limite || remplissageTravail > limite) return 1;
  if (nbTuiles < SeuilTuilesFluidite(fluidite)) return 0;
  // Keeps the division below from dividing by zero. As an example, 30 pictures in 2,000 ms give a
  // rate of 15.
  if (msEcoulees < 1) msEcoulees = 1;
  cadence = static_cast<std::int32_t>(static_cast<std::int64_t>(nbImages) * 1000 / msEcoulees);
  if (fluidite < 1 || fluidite > 4) return 0;  // 5 and any other value: always taken
  return cadence < SeuilCadenceFluidite(fluidite) ? 0 : 1;
}

int ScanneMJPEG(const std::uint8_t* t, std::int32_t n, int saut, std::int32_t& s, std::int32_t& e,
                std::int32_t& nbDebuts) {
  s = -1;
  e = -1;
  nbDebuts = 0;
  if (t == nullptr) return -1;
  // The loop stops at n - 1 because the end marker test reads t[i + 1]. With saut 1, starts at 0
  // and 500 and ends at 480 and 980, the start at 0 uses up the skip, the end at 480 is ignored as
  // s is still -1, and the result is s = 500, e = 980. A new start met before any end replaces s,
  // so an unfinished picture is dropped for the next one.
  for (std::int32_t i = 0; i < n - 1; ++i) {
    if (EstDebut(t, n, i)) {
      ++nbDebuts;
      if (saut > 0) {
        --saut;
      } else {
        s = i;
      }
      continue;
    }
    if (s >= 0 && t[i] == 0xFF && t[i + 1] == 0xD9) {
      e = i;
      return 1;
    }
  }
  return s >= 0 ? 0 : -1;
}

int DerniereEchelleMJPEG(int voie) {
  return voie >= 0 && voie < kNbVoies ? Etats[voie].Echelle.load() : 1;
}

std::int32_t TraiteImageMJPEG(TModeleSites& sites, TH_DecodeClient& thread,
                              const std::uint8_t* tampon, std::int32_t longueur,
                              std::uint8_t* image, std::int32_t& longueurImage,
                              std::int32_t& consomme, std::int32_t capacite,
                              const EnvironnementAffichage& env) {
  longueurImage = 0;
  consomme = 0;
  const int voie = thread.Voie();
  if (voie < 0 || voie >= kNbVoies) return -1;
  // 1.
  if (env.ModeDirectX) return -1;
  const int qualite = env.ModeADSL ? 4 : env.QualiteMjpeg;
  EtatMJPEG& etat = Etats[voie];
  TJeuVoies& voies = thread.Voies();
  TVoie& v = voies[voie];

  // A new active period (or another camera) counts afresh; like the decoding thread's
  // settling, the count starts a second before the first picture.
  const std::int64_t maintenant = plat::dt::SteadyMs();
  {
    char camera[21] = "";
    if (voies.Verrou(voie) == 0) {
      std::memcpy(camera, v.NomCamera, sizeof camera);
      voies.Libere(voie);
    }
    if (etat.DernierAppel == 0 || maintenant - etat.DernierAppel > kReposMs ||
        std::strncmp(camera, etat.Camera, 20) != 0) {
      etat.DerniereTaille = 0;
      etat.NbImages = 0;
      // Starting the count a second back keeps the first rates low: 5 pictures received in 500 ms
      // count as 5 over 1,500 ms, a rate of 3.
      etat.DebutComptage = maintenant - kReposMs;
      std::memcpy(etat.Camera, camera, sizeof camera);
    }
    etat.DernierAppel = maintenant;
  }

  // 2. and 3.
  std::int32_t reception = 0;
  if (voies.Verrou(voie) == 0) {
    // The slot is read under the channel's lock because it is emptied when the transport thread
    // goes away.
    if (TH_TransportClient* t = ThreadsDirect.ThTransport[voie]) reception = t->RemplissageReception;
    voies.Libere(voie);
  }
  std::int32_t cadence = -1;
  const int saut = SautMJPEG(
      env.FluiditeMjpeg, std::atomic_ref<std::int32_t>(sites.NbTuiles).load(), reception, longueur,
      etat.DerniereTaille, etat.NbImages, maintenant - etat.DebutComptage, cadence);
  if (cadence >= 0) etat.Cadence = cadence;

  // 4. and 5.
  std::int32_t s = -1, e = -1, debuts = 0;
  const int scan = ScanneMJPEG(tampon, longueur, saut, s, e, debuts);
  if (scan < 0) return -1;
  if (scan == 0) return 0;
  // Counted from the start of the buffer, so skipped pictures are consumed with the one taken.
  // With s = 500 and e = 980, 982 bytes are consumed and the picture is 482 bytes long; the 2 is
  // the end marker.
  consomme = e + 2;
  const std::int32_t taille = e - s + 2;
  const auto compte = [&] {
    etat.DerniereTaille = taille;
    // Adds the starts seen, skipped ones included, so the rate measures pictures arriving and not
    // pictures shown.
    etat.NbImages += debuts;
  };

  // 6. (The preview channel is on no tile: it publishes instead.)
  const bool tuile = voie < kVoieVignette;
  if (tuile && thread.LieTuileDecodage() != 0) {
    // The picture is consumed and counted although it is not decoded, so the buffer still moves
    // on.
    compte();
    return 0;
  }

  // 7.
  std::int32_t H = 0, W = 0;
  bool actif = false;
  if (voies.Verrou(voie) == 0) {
    // A change of quality forgets the known size. EchelleMJPEG then gives 1 for this picture, and
    // its size is measured again.
    if (qualite != etat.QualiteEchelle) {
      etat.QualiteEchelle = qualite;
      v.HauteurJPEGDirect = v.LargeurJPEGDirect = 0;
    }
    H = v.HauteurJPEGDirect;
    W = v.LargeurJPEGDirect;
    actif = v.DirectActif == 1 && v.TuilePlan == 0;
    voies.Libere(voie);
  }

  if (tuile || image == nullptr) {
    // 8.
    std::int32_t h = 0, w = 0;
    if (TImageTuile* cible = ImageTuile(thread.Tuile())) cible->TailleAffichee(h, w);
    // DerniereSourisTuile counts from 1 and channels from 0: channel 3 is the followed one when it
    // holds 4.
    const bool plein = (env.ZoomVisible && env.DerniereSourisTuile == voie + 1) || env.TailleReelle;
    const int echelle = EchelleMJPEG(qualite, H, W, h, w, plein);
    etat.Echelle = echelle;
    // 9. AfficheImageMJPEG.
    if (actif) {
      bool montre = true;
      // At fluidity 1 every second picture is shown: the counter goes to 1 and shows, to 2 and
      // does not. The undisplayed picture still counts in NbImagesMesure.
      if (env.FluiditeMjpeg == 1) montre = (++etat.Alternance % 2) == 1;
      if (montre) {
        // The largest picture a scale can give; the buffer grows once to it.
        const std::size_t besoin = static_cast<std::size_t>(kTailleImageDecodee);
        if (etat.Image.size() < besoin) etat.Image.resize(besoin);
        std::int32_t lg = 0, larg = 0, haut = 0;
        if (JpegVersImageDecodee(tampon + s, taille, echelle, etat.Image.data(),
                                 static_cast<std::int32_t>(etat.Image.size()), lg, larg,
                                 haut) != 0) {
          EcritLogDecodeClient(voie, "Exception Decode Jpeg !!!!!!!!!!!!!!");
          consomme = longueur;  // the work buffer is emptied
          compte();
          return -1;
        }
        etat.LongueurImage = lg;
        try {
          const int t = thread.Tuile();
          // The lambda holds references to env and thread and draws from the channel's buffer, so
          // it must have finished before this routine goes on.
          plat::RunOnMainThread([&voies, voie, t, &env, &thread] {
            DessineImageMJPEG(voies, voie, t, env, thread.Modules());
          });
        } catch (...) {
          EcritLogDecodeClient(voie, "Exception Affichage");
        }
        if (voies.Verrou(voie) == 0) {
          if (v.HauteurJPEGDirect == 0 || v.LargeurJPEGDirect == 0) {
            // Decoded at full size: its size is the channel's.
            v.HauteurJPEGDirect = haut * echelle;
            v.LargeurJPEGDirect = larg * echelle;
          }
          voies.Libere(voie);
        }
      }
      // The atomic increment lets this plain field be raised without taking the channel's lock.
      std::atomic_ref<std::int32_t>(v.NbImagesMesure).fetch_add(1, std::memory_order_relaxed);
    }
    if (voies.Verrou(voie) == 0) {
      v.Defaut = 0;
      voies.Libere(voie);
    }
  } else {
    // 10. The preview channel: half size, as a decoded picture that the decoding thread
    // publishes once this routine returns.
    std::int32_t lg = 0, larg = 0, haut = 0;
    // The scale is fixed at 2, hence the doubled sizes below. When decoding fails longueurImage
    // stays 0, and the picture is still consumed and counted.
    if (JpegVersImageDecodee(tampon + s, taille, 2, image, capacite, lg, larg, haut) == 0) {
      longueurImage = lg;
      if (voies.Verrou(voie) == 0) {
        if (v.HauteurJPEGDirect == 0) {
          v.HauteurJPEGDirect = haut * 2;
          v.LargeurJPEGDirect = larg * 2;
        }
        voies.Libere(voie);
      }
      std::atomic_ref<std::int32_t>(v.NbImagesMesure).fetch_add(1, std::memory_order_relaxed);
    }
  }
  // 11.
  compte();
  return 0;
}
