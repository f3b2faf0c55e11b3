/*
 * Gives the named messages their ids, posts them, and turns received parameters into typed values.
 * Registration fills IdsMessages through the MessagesFenetre table, and both the posting functions
 * and the handler tables depend on those ids, so it has to run before either is used. An incoming
 * message goes from the bus window through FenetreMessages into its TableMessages, which picks the
 * handler by id. The decoders are pure functions that a handler can call on the two parameters it
 * receives.
 */
#include "viewer/core/window_messages.h"

#include <utility>

#include "suite/etat_processus.h"

TIdsMessagesFenetre IdsMessages;
// Objects in one source file are initialized in order of definition, so this must stay below
// IdsMessages, from which it is constructed.
static const TInscriptionEtat InscriptionIdsMessages{IdsMessages};

// The array size is fixed: with an entry too few, the last element would hold null pointers that
// the registration loop would then use; one too many does not compile.
const std::array<MessageFenetre, kNbMessagesFenetre> MessagesFenetre = {{
    {"OrvaleKp9WM_ARRET_URGENT", &TIdsMessagesFenetre::OrvaleKp9WM_ARRET_URGENT},
    {"OrvaleKp9WM_MAG_MESURES", &TIdsMessagesFenetre::OrvaleKp9WM_MAG_MESURES},
    {"OrvaleKp9WM_NEW_MESURES", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_MESURES},
    {"OrvaleKp9WM_NEW_CLAVIER", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_CLAVIER},
    {"OrvaleKp9WM_MAG_CLAVIER", &TIdsMessagesFenetre::OrvaleKp9WM_MAG_CLAVIER},
    {"OrvaleKp9WM_FIN_DE_CAISSES", &TIdsMessagesFenetre::OrvaleKp9WM_FIN_DE_CAISSES},
    {"OrvaleKp9WM_NEW_CAISSES", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_CAISSES},
    {"OrvaleKp9WM_FIN_DE_FILM", &TIdsMessagesFenetre::OrvaleKp9WM_FIN_DE_FILM},
    {"OrvaleKp9WM_LANCE_LECTEUR", &TIdsMessagesFenetre::OrvaleKp9WM_LANCE_LECTEUR},
    {"OrvaleKp9WM_LANCE_REDIRORURAZUR", &TIdsMessagesFenetre::OrvaleKp9WM_LANCE_REDIRORURAZUR},
    {"OrvaleKp9WM_NEW_BMP", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_BMP},
    {"OrvaleKp9WM_FIN_DE_ENREG", &TIdsMessagesFenetre::OrvaleKp9WM_FIN_DE_ENREG},
    {"OrvaleKp9WM_NEW_INDICE_PTZ", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_INDICE_PTZ},
    {"OrvaleKp9WM_FIN_DE_VIGNETTE", &TIdsMessagesFenetre::OrvaleKp9WM_FIN_DE_VIGNETTE},
    {"OrvaleKp9WM_NEW_VIGNETTE", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_VIGNETTE},
    {"OrvaleKp9WM_LACHE_VIGNETTE", &TIdsMessagesFenetre::OrvaleKp9WM_LACHE_VIGNETTE},
    {"OrvaleKp9WM_FIN_DE_VISU", &TIdsMessagesFenetre::OrvaleKp9WM_FIN_DE_VISU},
    {"OrvaleKp9WM_MOVE_ZOOM", &TIdsMessagesFenetre::OrvaleKp9WM_MOVE_ZOOM},
    {"OrvaleKp9WM_INFO_ENREG", &TIdsMessagesFenetre::OrvaleKp9WM_INFO_ENREG},
    {"OrvaleKp9WM_INFO_ALARME", &TIdsMessagesFenetre::OrvaleKp9WM_INFO_ALARME},
    {"OrvaleKp9WM_REDEMARRE_VISU", &TIdsMessagesFenetre::OrvaleKp9WM_REDEMARRE_VISU},
    {"OrvaleKp9WM_DISPATCH_AL", &TIdsMessagesFenetre::OrvaleKp9WM_DISPATCH_AL},
    {"OrvaleKp9WM_DISPATCH_FIN", &TIdsMessagesFenetre::OrvaleKp9WM_DISPATCH_FIN},
    {"OrvaleKp9WM_MY_HWND", &TIdsMessagesFenetre::OrvaleKp9WM_MY_HWND},
    {"OrvaleKp9WM_FERME_PTZ", &TIdsMessagesFenetre::OrvaleKp9WM_FERME_PTZ},
    {"OrvaleKp9WM_RELOAD", &TIdsMessagesFenetre::OrvaleKp9WM_RELOAD},
    {"OrvaleKp9WM_DISPLAY", &TIdsMessagesFenetre::OrvaleKp9WM_DISPLAY},
    {"OrvaleKp9WM_MAG_CAISSES", &TIdsMessagesFenetre::OrvaleKp9WM_MAG_CAISSES},
    {"OrvaleKp9WM_NEW_OMC", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_OMC},
    {"OrvaleKp9WM_MAG_OMC", &TIdsMessagesFenetre::OrvaleKp9WM_MAG_OMC},
    {"OrvaleKp9WM_ARRET_DEMANDE", &TIdsMessagesFenetre::OrvaleKp9WM_ARRET_DEMANDE},
}};

void EnregistreMessagesFenetre() {
  // Each id is written through the entry's member pointer. A 0 is stored like any other result,
  // and the posting and table functions turn it away later.
  for (const MessageFenetre& m : MessagesFenetre)
    IdsMessages.*m.id = plat::msg::RegisterWindowMessage(m.nom);
}

int PosteMessageFenetre(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam) {
  // Id 0 is what an unregistered name leaves behind: broadcasting it would reach every
  // window as message 0.
  if (msg == 0) return 0;
  return plat::msg::BroadcastMessage(msg, wParam, lParam);
}

bool PosteNouvelleVignetteAffichage(bool imageFichier) {
  // This post does not go through PosteMessageFenetre, so it needs its own test for an
  // unregistered id.
  if (IdsMessages.OrvaleKp9WM_NEW_VIGNETTE == 0) return false;
  // The window is looked up on each call, so no handle is kept that could outlive a closed
  // thumbnail window.
  const plat::msg::WindowHandle vignette = plat::msg::FindWindowByTitle(kTitreVignette);
  if (vignette == 0) return false;
  return plat::msg::PostMessage(vignette, IdsMessages.OrvaleKp9WM_NEW_VIGNETTE,
                                imageFichier ? 1u : 0u, 0);
}

int AnnonceFenetrePrincipale(plat::msg::WindowHandle fenetre) {
  return PosteMessageFenetre(IdsMessages.OrvaleKp9WM_MY_HWND, fenetre, 0);
}

void AnnonceFinViewer(bool surveillanceLocale) {
  if (surveillanceLocale) PosteMessageFenetre(IdsMessages.OrvaleKp9WM_FIN_DE_ENREG);
  PosteMessageFenetre(IdsMessages.OrvaleKp9WM_DISPATCH_FIN);
}

ParamsDispatchAl LitDispatchAl(std::uint32_t wParam, std::int32_t lParam, bool modeMulti) {
  ParamsDispatchAl p;
  p.camera = lParam;
  // A multi-site value needs more than 16 bits from the 66th site on (66,000 and above), so
  // in MULTI mode the whole parameter is read; the single recorder's type is its low 16 bits.
  const std::uint32_t valeur = modeMulti ? wParam : (wParam & 0xFFFFu);
  // In MULTI mode 66012 gives site 65 and type 12; cut to 16 bits it would read as 476 and lose
  // the site. A value below 1000 names no site, so site stays -1. Outside MULTI mode 3005 is
  // simply type 3005.
  if (modeMulti && valeur >= 1000) {
    p.site = static_cast<std::int32_t>(valeur / 1000 - 1);
    p.type = static_cast<std::int32_t>(valeur % 1000);
  } else {
    p.type = static_cast<std::int32_t>(valeur & 0xFFFFu);
  }
  return p;
}

ParamsInfoEnreg LitInfoEnreg(std::uint32_t wParam, std::int32_t lParam) {
  ParamsInfoEnreg p;
  const std::uint32_t l = static_cast<std::uint32_t>(lParam);
  p.idCamera = static_cast<std::int32_t>(wParam);
  // For example 65561 (0x10019) reads as valid with a rate of 25, while 25 alone gives the same
  // rate marked not valid.
  p.valide = (l >> 16) != 0;
  p.cadence = static_cast<std::int32_t>(l & 0xFFFFu);
  return p;
}

// Inverse of LitInfoEnreg. The 16-bit type of cadence keeps the rate from spilling into the flag
// at bit 16, and the rate is sent even when valide is false.
std::int32_t LParamInfoEnreg(bool valide, std::uint16_t cadence) {
  return static_cast<std::int32_t>((valide ? 0x10000u : 0u) | cadence);
}

ParamsInfoAlarme LitInfoAlarme(std::uint32_t wParam, std::int32_t lParam) {
  return {static_cast<std::int32_t>(wParam), lParam != 0};
}

PointEcran LitLacheVignette(std::uint32_t wParam, std::int32_t lParam) {
  return {static_cast<std::int32_t>(wParam), lParam};
}

// A negative x survives the unsigned wParam: -1920 is sent as 4294965376, and LitLacheVignette
// casts it back to -1920.
int PosteLacheVignette(PointEcran centre) {
  return PosteMessageFenetre(IdsMessages.OrvaleKp9WM_LACHE_VIGNETTE,
                             static_cast<std::uint32_t>(centre.x), centre.y);
}

bool TableMessages::Ajoute(std::uint32_t id, TraitementMessage traitement) {
  // An empty std::function would throw when Traite called it, so it is refused here. A refused
  // call leaves any earlier handler for the id in place.
  if (id == 0 || !traitement) return false;
  traitements_[id] = std::move(traitement);
  return true;
}

void TableMessages::Retire(std::uint32_t id) {
  traitements_.erase(id);
}

bool TableMessages::Contient(std::uint32_t id) const {
  return traitements_.count(id) != 0;
}

bool TableMessages::Traite(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam) const {
  if (msg == 0) return false;
  const auto it = traitements_.find(msg);
  if (it == traitements_.end()) return false;
  // A copy: the handler may change the table (a window that stops listening to a message).
  const TraitementMessage traitement = it->second;
  // Table changes made by the handler count from the next lookup. State that a handler captures by
  // value and modifies is lost with this copy, so lasting state must live outside it.
  return traitement(wParam, lParam);
}

// The callback captures this, which is why the class cannot be copied. table_ is declared before
// fenetre_, so it exists before the window can call back and is destroyed after fenetre_; keep
// that order.
FenetreMessages::FenetreMessages(const std::string& titre, QObject* parent)
    : fenetre_(std::make_unique<plat::msg::MessageWindow>(
          titre,
          [this](std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
            return table_.Traite(msg, ParamW(wparam), ParamL(lparam));
          },
          parent)) {}
