/*
 * Finds things that stay in the scene by comparing the reduced preview picture with a stored
 * reference and following the differing blobs over time. EtapeObjets builds a comparison picture
 * for the detector and, after an even pass, lets SuitObjets turn lasting candidates into objects,
 * which it then publishes. Loading and learning replace the same reference buffers, so these are
 * touched under the slot's lock, while files are written without it. A TailleReference of 0 marks
 * that no usable reference is held.
 */
#include "settings/engine/suspicious_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "outside/tovvideo.h"
#include "platform/paths/paths.h"
#include "suite/folders.h"
#include "suite/text_helpers.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/picture_header.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_recup_video.h"

namespace {

// Holds the slot's lock (the data lock) for the lifetime of the object; Tenu() false means
// the guarded work is skipped.
class Verrou {
 public:
  explicit Verrou(std::int32_t slot) : slot_(slot), tenu_(VerrouCamera(slot) == 0) {}
  ~Verrou() {
    if (tenu_) LibereCamera(slot_);
  }
  Verrou(const Verrou&) = delete;
  Verrou& operator=(const Verrou&) = delete;
  bool Tenu() const { return tenu_; }

 private:
  std::int32_t slot_;
  bool tenu_;
};

std::unique_ptr<std::uint8_t[]> Alloue(std::int64_t taille) {
  if (taille <= 0) return nullptr;
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow)
                                             std::uint8_t[static_cast<std::size_t>(taille)]);
}

// The camera name of the slot (the acquisition object's, else the analysis snapshot).
std::string NomCameraDe(TH_analyse& a) {
  char nom[31] = {};
  TH_RecupVideo* acq = a.Acquisition();
  if (acq != nullptr) {
    Verrou verrou(a.NoCamera);
    if (verrou.Tenu()) std::memcpy(nom, acq->NomCamera, sizeof nom - 1);
  } else {
    std::memcpy(nom, a.Reglages.NomCamera, sizeof nom - 1);
  }
  return nom;
}

// The limits are inclusive on each axis: with kEcartObjet 20, a position at X 100 matches 80 to
// 120. The 64-bit subtraction cannot overflow.
bool Correspond(const TPositionDatee& pos, std::int32_t x, std::int32_t y) {
  return std::abs(static_cast<std::int64_t>(pos.X) - x) <= kEcartObjet &&
         std::abs(static_cast<std::int64_t>(pos.Y) - y) <= kEcartObjet;
}

bool UnBlobCorrespond(const TPositionDatee& pos, std::int32_t n, const std::int32_t* x,
                      const std::int32_t* y) {
  for (std::int32_t i = 0; i < n; ++i) {
    if (Correspond(pos, x[i], y[i])) return true;
  }
  return false;
}

// Moves the later entries down, so the order is kept and the next entry lands at index i; a loop
// over the list must not advance after a removal.
void Retire(TPositionDatee* liste, std::int32_t& nombre, std::int32_t i) {
  for (std::int32_t k = i; k + 1 < nombre; ++k) liste[k] = liste[k + 1];
  --nombre;
}

void Ajoute(TPositionDatee* liste, std::int32_t& nombre, std::int32_t x, std::int32_t y) {
  if (nombre >= kNbMaxBlobs) return;
  for (std::int32_t i = 0; i < nombre; ++i) {
    if (Correspond(liste[i], x, y)) return;
  }
  liste[nombre++] = {x, y, MaintenantSecondes()};
}

bool EcritFichier(const std::string& chemin, const std::uint8_t* octets, std::int32_t taille) {
  std::FILE* f = std::fopen(chemin.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(octets, 1, static_cast<std::size_t>(taille), f) ==
                  static_cast<std::size_t>(taille);
  // fclose comes first in the test, so the file is closed even after a short write and a failed
  // flush is reported too.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

std::string CheminReference(const char* nomCamera) {
  char chemin[300];
  // The label is cleaned as a file name: a separator in it must not lead outside the folder.
  std::snprintf(chemin, sizeof chemin, "%.200s\\%.20s.ref", Dossiers.RepDonnees.c_str(),
                NomFichierValide(nomCamera != nullptr ? nomCamera : "").c_str());
  return plat::paths::Local(chemin);
}

std::string CheminComparaison(std::int32_t noCamera) {
  char chemin[300];
  std::snprintf(chemin, sizeof chemin, "%.200s\\%.03d.bmp", Dossiers.RepDonnees.c_str(),
                noCamera + 1);
  return plat::paths::Local(chemin);
}

void ChargeReferenceObjets(TH_analyse& a) {
  // The name is fetched before the lock below is taken, because NomCameraDe may take and release
  // the same lock itself.
  const std::string chemin = CheminReference(NomCameraDe(a).c_str());
  Verrou verrou(a.NoCamera);
  if (!verrou.Tenu()) return;
  std::FILE* f = std::fopen(chemin.c_str(), "rb");
  if (f == nullptr) {
    a.TailleReference = 0;
    return;
  }
  long longueur = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) longueur = std::ftell(f);
  std::rewind(f);
  // The old buffers go and the size drops to 0 before reading; the size is set again only after a
  // complete read, so a partly read file is never compared.
  a.ImageReference.reset();
  a.ImageComparaison.reset();
  a.TailleReference = 0;
  if (longueur > 0 && longueur <= kTailleImageAnalyse) {
    a.ImageReference = Alloue(longueur);
    a.ImageComparaison = Alloue(longueur);
    if (a.ImageReference &&
        std::fread(a.ImageReference.get(), 1, static_cast<std::size_t>(longueur), f) ==
            static_cast<std::size_t>(longueur)) {
      a.TailleReference = static_cast<std::int32_t>(longueur);
    }
  }
  std::fclose(f);
}

void ApprendReferenceObjets(TH_analyse& a) {
  const std::int32_t hauteur = a.HauteurDetecteur;
  const std::int32_t largeur = a.LargeurDetecteur;
  const std::int32_t taille = a.TailleReduite;
  // Refuses a picture without pixels or whose size disagrees with its dimensions, so that the
  // header written next describes the data.
  if (!a.ImageReduite || taille <= kTailleEnteteBMP || taille != TailleImageBMP(hauteur, largeur))
    return;
  ConstruitEnteteBMP(a.ImageReduite.get(), hauteur, largeur);
  EcritFichier(CheminReference(NomCameraDe(a).c_str()), a.ImageReduite.get(), taille);

  Verrou verrou(a.NoCamera);
  // Without a loaded reference buffer only the file is written, and the new picture comes into use
  // when ChargeReferenceObjets reads it.
  if (!verrou.Tenu() || !a.ImageReference) return;
  if (a.TailleReference != taille) {
    a.ImageReference = Alloue(taille);
    a.ImageComparaison = Alloue(taille);
    // Zero while the buffers change size: if the allocation fails, EtapeObjets finds no usable
    // reference and returns.
    a.TailleReference = 0;
    if (!a.ImageReference) return;
  }
  std::memcpy(a.ImageReference.get(), a.ImageReduite.get(), static_cast<std::size_t>(taille));
  a.TailleReference = taille;
}

// Alternates two kinds of picture for the detector: an odd pass sends the live picture where the
// reduced picture is black and the reference elsewhere, an even pass sends the bare reference.
// Blobs are followed after even passes only, and only when the detector returned 0. The lock is
// released between the detector call and the publishing, since SuitObjets takes it itself.
void EtapeObjets(TH_analyse& a, std::int32_t hauteur, std::int32_t largeur) {
  TBlobs blobs;
  bool suivre = false;
  {
    Verrou verrou(a.NoCamera);
    if (!verrou.Tenu()) return;
    const std::int32_t taille = a.TailleReference;
    // A reference of another size than the reduced picture would be read and written past
    // the buffers: it waits until it is learned again.
    if (taille <= kTailleEnteteBMP || taille != a.TailleReduite ||
        taille != TailleImageBMP(hauteur, largeur) || !a.ImageReference || !a.ImageComparaison)
      return;
    a.TailleComparaison = taille;
    ++a.CompteurObjets;
    const bool pair = a.CompteurObjets % 2 == 0;
    std::uint8_t* comparaison = a.ImageComparaison.get();
    const std::uint8_t* reference = a.ImageReference.get();
    if (pair) {
      std::memcpy(comparaison, reference, static_cast<std::size_t>(taille));
    } else {
      // The live picture before the detector call; the first one after a free is not there
      // yet, and the reference stands in for it.
      const std::uint8_t* fond =
          a.ImageFond && a.TailleFond >= taille ? a.ImageFond.get() : nullptr;
      const std::uint8_t* masque = a.ImageReduite.get();
      std::memcpy(comparaison, fond != nullptr ? fond : reference, kTailleEnteteBMP);
      for (std::int32_t p = 0; p < taille - kTailleEnteteBMP; p += 3) {
        const std::uint8_t* m = masque + kTailleEnteteBMP + p;
        // A pixel counts as black only when its three bytes are all 0; 0, 0, 1 already takes the
        // reference.
        const bool noir = m[0] == 0 && m[1] == 0 && m[2] == 0;
        const std::uint8_t* source = noir && fond != nullptr ? fond : reference;
        std::memcpy(comparaison + kTailleEnteteBMP + p, source + kTailleEnteteBMP + p, 3);
      }
      // Freed after use so that a later odd pass cannot reuse an old live picture; it falls back
      // to the reference until ImageFond is filled again.
      a.ImageFond.reset();
      a.TailleFond = 0;
    }
    const std::int32_t resultat = TOVVIDEO_NouvelleImage(
        2 * a.Indice + 1, a.Reglages.SensibiliteObjet, comparaison, a.TailleComparaison,
        &blobs.Nombre, blobs.X, blobs.Y, 1, 20, &a.ReperesObjets);
    suivre = resultat == 0 && pair;
  }
  if (!suivre) return;

  blobs.Nombre = std::clamp(blobs.Nombre, 0, kNbMaxBlobs);
  SuitObjets(a, blobs.Nombre, blobs.X, blobs.Y);
  std::unique_ptr<std::uint8_t[]> copie;
  std::int32_t tailleCopie = 0;
  {
    Verrou verrou(a.NoCamera);
    if (!verrou.Tenu()) return;
    a.ReperesObjets.Nombre = a.NbObjets;
    a.ReperesObjets.Hauteur = hauteur;
    a.ReperesObjets.Largeur = largeur;
    for (std::int32_t i = 0; i < a.NbObjets; ++i) {
      a.ReperesObjets.X[i] = a.Objets[i].X;
      a.ReperesObjets.Y[i] = a.Objets[i].Y;
    }
    // Checked again because a reload may have replaced or freed the buffers while the lock was
    // released.
    if (!a.ImageComparaison || a.TailleComparaison != TailleImageBMP(hauteur, largeur)) return;
    ConstruitEnteteBMP(a.ImageComparaison.get(), hauteur, largeur);
    tailleCopie = a.TailleComparaison;
    copie = Alloue(tailleCopie);
    if (!copie) return;
    std::memcpy(copie.get(), a.ImageComparaison.get(), static_cast<std::size_t>(tailleCopie));
  }
  EcritFichier(CheminComparaison(a.NoCamera), copie.get(), tailleCopie);
}

void SuitObjets(TH_analyse& a, std::int32_t nbBlobs, const std::int32_t* x, const std::int32_t* y) {
  const std::int32_t n = x == nullptr || y == nullptr ? 0 : std::clamp(nbBlobs, 0, kNbMaxBlobs);
  const std::int32_t maintenant = MaintenantSecondes();
  // Both delays stay 0 without an acquisition object or its lock; the strict comparisons below
  // then still need dates at least one second apart.
  std::int32_t delaiApparition = 0;
  std::int32_t delaiDisparition = 0;
  if (TH_RecupVideo* acq = a.Acquisition()) {
    Verrou verrou(a.NoCamera);
    if (verrou.Tenu()) {
      delaiApparition = acq->DelaiApparition;
      delaiDisparition = acq->DelaiDisparition;
    }
  }
  for (std::int32_t i = 0; i < a.NbObjets;) {
    if (UnBlobCorrespond(a.Objets[i], n, x, y)) {
      // An object's date is its last sighting. With DelaiDisparition 10 and a last sighting at
      // 100, it is kept at 110 and dropped at 111.
      a.Objets[i].Date = maintenant;
    } else if (maintenant - a.Objets[i].Date > delaiDisparition) {
      Retire(a.Objets, a.NbObjets, i);
      continue;
    }
    ++i;
  }
  // A candidate missed by a single comparison is dropped at once, so its wait must be unbroken.
  // Its date is left alone because it marks the first sighting.
  for (std::int32_t i = 0; i < a.NbCandidats;) {
    if (!UnBlobCorrespond(a.Candidats[i], n, x, y)) {
      Retire(a.Candidats, a.NbCandidats, i);
      continue;
    }
    ++i;
  }
  for (std::int32_t i = 0; i < a.NbCandidats;) {
    if (maintenant - a.Candidats[i].Date > delaiApparition) {
      // Ajoute ignores the position when it matches a listed object or the list is full; the
      // candidate is removed either way, and a blob still there starts a new wait.
      AjouteObjet(a, a.Candidats[i].X, a.Candidats[i].Y);
      Retire(a.Candidats, a.NbCandidats, i);
      continue;
    }
    ++i;
  }
  // Runs last, so a new candidate is judged from the next pass on. Only the candidates are
  // searched: a blob on a known object becomes a candidate too.
  for (std::int32_t b = 0; b < n; ++b) {
    bool connu = false;
    for (std::int32_t i = 0; i < a.NbCandidats && !connu; ++i) {
      connu = Correspond(a.Candidats[i], x[b], y[b]);
    }
    if (!connu) AjouteCandidat(a, x[b], y[b]);
  }
}

void AjouteCandidat(TH_analyse& a, std::int32_t x, std::int32_t y) {
  Ajoute(a.Candidats, a.NbCandidats, x, y);
}

void AjouteObjet(TH_analyse& a, std::int32_t x, std::int32_t y) {
  Ajoute(a.Objets, a.NbObjets, x, y);
}

void InstalleObjetsSuspects() {
  EtapesAnalyse.ChargeImageReference = &ChargeReferenceObjets;
  EtapesAnalyse.ApprendReference = &ApprendReferenceObjets;
  EtapesAnalyse.EtapeObjets = &EtapeObjets;
}
