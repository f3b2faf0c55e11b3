// The tiles-changed notice: who hears an announcement, in which order, and for how long.
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "viewer/live/tile_set.h"

namespace {

using Genre = TGenreChangementTuiles;

// Each listener notes its name and the change it heard.
struct Journal {
  std::vector<std::pair<char, TChangementTuiles>> lignes;
  TAvisTuiles::Ecouteur Note(char nom) {
    return [this, nom](const TChangementTuiles& c) { lignes.emplace_back(nom, c); };
  }
};

static_assert(std::is_copy_assignable_v<TTuiles>, "a test starts from Tuiles = TTuiles{}");

TEST(AvisTuiles, ListenersHearInOrderUntilTheirHoldGoes) {
  TAvisTuiles avis;
  Journal j;
  const TChangementTuiles camera{.Genre = Genre::Camera, .Tuile = 3, .EnDirect = true};
  const TChangementTuiles mosaique{.Genre = Genre::Mosaique};
  const TAbonnementTuiles a = avis.Ecoute(j.Note('a'));
  {
    TAbonnementTuiles b = avis.Ecoute(j.Note('b'));
    avis.Annonce(camera);
    // A hold moved on keeps its listener; the moved-from one removes nothing.
    TAbonnementTuiles gardee = std::move(b);
    b.Libere();
    EXPECT_EQ(avis.NbEcouteurs(), 2u);
  }  // the owner of b's hold is gone
  avis.Annonce(mosaique);
  const std::vector<std::pair<char, TChangementTuiles>> attendu = {
      {'a', camera}, {'b', camera}, {'a', mosaique}};
  EXPECT_EQ(j.lignes, attendu);
  EXPECT_EQ(avis.NbEcouteurs(), 1u);
}

TEST(AvisTuiles, AReactionMayRemoveOrAddListeners) {
  TAvisTuiles avis;
  Journal j;
  TAbonnementTuiles b;
  TAbonnementTuiles c;
  // a's first reaction closes b's owner and brings a new listener c.
  bool premiere = true;
  const TAbonnementTuiles a = avis.Ecoute([&](const TChangementTuiles& ch) {
    j.lignes.emplace_back('a', ch);
    if (!std::exchange(premiere, false)) return;
    b.Libere();
    c = avis.Ecoute(j.Note('c'));
  });
  b = avis.Ecoute(j.Note('b'));
  const TChangementTuiles un{.Genre = Genre::Retrait, .Tuile = 0};
  const TChangementTuiles deux{.Genre = Genre::Mode, .EnDirect = true};
  avis.Annonce(un);  // b removed before its turn, c added: neither hears this one
  avis.Annonce(deux);
  const std::vector<std::pair<char, TChangementTuiles>> attendu = {
      {'a', un}, {'a', deux}, {'c', deux}};
  EXPECT_EQ(j.lignes, attendu);
  // Moving a hold onto one in use releases the listener it held.
  c = avis.Ecoute(j.Note('d'));
  EXPECT_EQ(avis.NbEcouteurs(), 2u);
}

TEST(AvisTuiles, TheFreshStateHasNoListener) {
  Journal j;
  TTuiles tuiles;
  TAbonnementTuiles ancien = tuiles.Avis.Ecoute(j.Note('a'));
  tuiles = TTuiles{};
  EXPECT_EQ(tuiles.Avis.NbEcouteurs(), 0u);
  tuiles.Avis.Annonce({.Genre = Genre::Plan, .Tuile = 1});
  EXPECT_TRUE(j.lignes.empty());
  // A hold from before the fresh state removes nothing that came after it.
  const TAbonnementTuiles nouveau = tuiles.Avis.Ecoute(j.Note('b'));
  ancien.Libere();
  tuiles.Avis.Annonce({.Genre = Genre::Controle, .Tuile = 2});
  ASSERT_EQ(j.lignes.size(), 1u);
  EXPECT_EQ(j.lignes[0].first, 'b');
  // A copy of the tiles does not take their listeners.
  const TTuiles copie = tuiles;
  EXPECT_EQ(copie.Avis.NbEcouteurs(), 0u);
}

}  // namespace
