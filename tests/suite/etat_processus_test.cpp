#include "suite/etat_processus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "suite/folders.h"

namespace {

// An owner that cannot be assigned (an atomic member), as the viewer's lock waits.
struct TOwnerAtomique {
  std::atomic<int> Attente{2500};
  std::string Nom = "depart";
};
TOwnerAtomique OwnerAtomique;
const TInscriptionEtat InscriptionOwnerAtomique{OwnerAtomique};

int* Fenetres[3] = {};
const TInscriptionEtat InscriptionFenetres{Fenetres};

// An owner that keeps its buffer and only frees its records.
struct TOwnerTampon {
  std::string Tampon = "tampon";
  int Enregistrements = 0;
};
TOwnerTampon OwnerTampon;
const TInscriptionEtat InscriptionOwnerTampon{
    OwnerTampon, [](TOwnerTampon& owner) { owner.Enregistrements = 0; }};

TEST(EtatProcessusTest, RenewsEveryInscribedOwnerInPlaceItsOwnWay) {
  int fenetre = 0;
  OwnerAtomique.Attente = 10;
  OwnerAtomique.Nom = "change";
  Fenetres[1] = &fenetre;
  OwnerTampon.Tampon = "garde";
  OwnerTampon.Enregistrements = 7;
  Dossiers.RepDonnees = "/ailleurs/";  // an owner of the shared layer, inscribed by its module
  const TOwnerAtomique* adresse = &OwnerAtomique;

  RenouvelleEtatProcessus();

  EXPECT_EQ(&OwnerAtomique, adresse);
  EXPECT_EQ(OwnerAtomique.Attente.load(), 2500);
  EXPECT_EQ(OwnerAtomique.Nom, "depart");
  for (int* f : Fenetres) EXPECT_EQ(f, nullptr);
  EXPECT_EQ(OwnerTampon.Tampon, "garde");
  EXPECT_EQ(OwnerTampon.Enregistrements, 0);
  EXPECT_EQ(Dossiers.RepDonnees, TDossiers{}.RepDonnees);
}

}  // namespace
