#include "settings/pages/page_texts.h"

#include "settings/window/language.h"

namespace {

struct TTexteDefaut {
  int Id;
  const char* Texte;
};

// French texts of the ids the pages use.
constexpr TTexteDefaut kLibelles[] = {
    {9, "Voie"},      {43, "Compression"}, {53, "Stockage"},       {202, "Basse"},
    {203, "Moyenne"}, {204, "Haute"},      {205, "Tr\xE8s haute"},
};

constexpr TTexteDefaut kMessages[] = {
    {7, "Annuler"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {38, "Veuillez renseigner les champs suivants :"},
    {45, "Doublon :"},
    {47, "Ce libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
    {48, "R\xE9pertoire de stockage d\xE9j\xE0 utilis\xE9 par la cam\xE9ra"},
    {50, "Aucune voie"},
    {102,
     "Le r\xE9pertoire de stockage a chang\xE9 : les enregistrements de la cam\xE9ra seront "
     "d\xE9plac\xE9s. Continuer ?"},
    {103, "Le flux de la cam\xE9ra a chang\xE9 (compression ou encodage). Continuer ?"},
};

template <std::size_t N>
std::string Texte(const std::string* table, int taille, const TTexteDefaut (&defauts)[N], int n) {
  if (n >= 1 && n <= taille && !table[n - 1].empty()) return table[n - 1];
  for (const TTexteDefaut& d : defauts) {
    if (d.Id == n) return d.Texte;
  }
  return {};
}

}  // namespace

std::string LibellePage(int n) {
  return Texte(Libelles, kNbLibelles, kLibelles, n);
}

std::string MessagePage(int n) {
  return Texte(Messages, kNbMessages, kMessages, n);
}
