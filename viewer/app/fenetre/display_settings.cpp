/*
 * Maps the viewer's display state to and from two line-numbered text files per user. Reading goes
 * through LecteurLignes: the line number picks the control, the Etat field or the
 * ReglagesAffichage entry that takes the value, and multi-view windows are applied once the loop
 * is over. Writing appends lines in the order in which reading counts them, so a line added on one
 * side alone shifts the meaning of those after it. A saved window placement passes through
 * PlacementSurUnEcran before it reaches the window.
 */
#include "viewer/app/fenetre/display_settings.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"

using plat::paths::Local;
using plat::text::Format;

TReglagesAffichage ReglagesAffichage;
static const TInscriptionEtat InscriptionReglagesAffichage{ReglagesAffichage};

namespace {

constexpr std::size_t kLongueurLigneMax = 299;
constexpr int kPremiereLigneTuiles = 10;
constexpr int kLigneMultiVue = 26;
constexpr int kPremiereLigneFenetres = 27;
constexpr int kDerniereLigneFenetres = 186;

// The reader's rule: lines of at most 299 characters, without their line end.
class LecteurLignes {
 public:
  explicit LecteurLignes(const std::string& chemin) : f_(chemin, std::ios::binary) {}
  bool Ouvert() const { return f_.is_open(); }
  // getline removes the LF and the CR is dropped here. The tail of an overlong line is discarded,
  // not returned as a further line, so the callers' line count stays in step with the file. A last
  // line without a line end is still returned.
  bool Suivante(std::string& ligne) {
    if (!std::getline(f_, ligne)) return false;
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    if (ligne.size() > kLongueurLigneMax) ligne.resize(kLongueurLigneMax);
    return true;
  }

 private:
  std::ifstream f_;
};

// A line's number as the platform's atoi reads it: 0 when it starts with no number.
std::int32_t Nombre(const std::string& texte) {
  return static_cast<std::int32_t>(std::strtol(texte.c_str(), nullptr, 10));
}

std::string Ligne(std::int32_t valeur) {
  return Format("%d\r\n", valeur);
}

std::int32_t Coche(const QCheckBox* c) {
  return c->isChecked() ? 1 : 0;
}

// For the login "dupont" and ".ini" the result is the local form of the data folder's dupont.ini.
// The precision in the format bounds the folder to 200 characters and the login to 20.
std::string NomFichier(const std::string& utilisateur, const char* extension) {
  if (utilisateur.empty())
    return Local(Format("%.200s\\all_visu%s", Dossiers.RepDonnees.c_str(), extension));
  return Local(
      Format("%.200s\\%.20s%s", Dossiers.RepDonnees.c_str(), utilisateur.c_str(), extension));
}

void Positionne(QSlider* curseur, std::int32_t valeur) {
  if (valeur >= curseur->minimum() && valeur <= curseur->maximum()) curseur->setValue(valeur);
}

// Gives the address of field 0..9 of r, in the order of the file's ten lines per window. Reading
// and writing both go through this table, so changing its order would misread files already saved.
// The index is not checked.
std::int32_t* ChampMultiVue(TReglageMultiVue& r, int champ) {
  std::int32_t* champs[10] = {&r.Visible,      &r.Gauche,   &r.Haut,         &r.Largeur,
                              &r.Hauteur,      &r.Source,   &r.SourceGauche, &r.SourceHaut,
                              &r.SourceDroite, &r.SourceBas};
  return champs[champ];
}

// "Hall:12" stores the site "Hall" and the camera 12. A line without a colon, such as "-1" or
// "10003", changes the number alone and leaves the tile's site text as it was.
void AppliqueLigneTuile(int t, const std::string& texte) {
  const std::size_t deuxPoints = texte.find(':');
  if (deuxPoints != std::string::npos) {
    CopieTexte(ReglagesAffichage.SitesTuilesSauves[t], texte.substr(0, deuxPoints));
    ReglagesAffichage.CamerasTuilesSauvees[t] = Nombre(texte.substr(deuxPoints + 1));
  } else {
    ReglagesAffichage.CamerasTuilesSauvees[t] = Nombre(texte);
  }
}

}  // namespace

QRect PlacementSurUnEcran(std::int32_t gauche, std::int32_t haut, std::int32_t largeur,
                          std::int32_t hauteur, const std::vector<QRect>& ecrans) {
  // In 64 bits: the file's numbers may be anything a 32-bit integer holds, and their sums
  // must not overflow.
  const std::int64_t g = gauche, h = haut, l = largeur, H = hauteur;
  // With no screen to compare with, the place is kept as given and the size alone is raised to at
  // least 1 by 1.
  if (ecrans.empty()) return QRect(gauche, haut, std::max(largeur, 1), std::max(hauteur, 1));
  // Kept as saved when its top edge, where the title bar is grabbed, lies on a screen over
  // enough of its width to be seen and moved there.
  constexpr std::int64_t kVisibleMin = 100, kBasMin = 30;
  // Measures the window's overlap with one screen on each axis, 0 when they are apart. A window at
  // left -50 and 200 wide, on a screen from 0 to 1920, gives min(150, 1920) - max(-50, 0) = 150.
  auto commun = [&](const QRect& e, std::int64_t& largeurCommune, std::int64_t& hauteurCommune) {
    largeurCommune = std::max<std::int64_t>(
        0, std::min<std::int64_t>(g + l, e.left() + e.width()) - std::max<std::int64_t>(g, e.left()));
    hauteurCommune = std::max<std::int64_t>(
        0, std::min<std::int64_t>(h + H, e.top() + e.height()) - std::max<std::int64_t>(h, e.top()));
  };
  if (l >= 1 && H >= 1) {
    for (const QRect& e : ecrans) {
      std::int64_t lc = 0, hc = 0;
      commun(e, lc, hc);
      // On a screen from 0 to 1080 a top of 1050 still passes and 1051 does not. A window narrower
      // than 100 pixels has to lie on the screen over its whole width, hence the smaller of the
      // two limits.
      if (h >= e.top() && h + kBasMin <= e.top() + e.height() &&
          lc >= std::min(kVisibleMin, l)) {
        return QRect(gauche, haut, largeur, hauteur);
      }
    }
  }
  // Else onto the screen it overlaps most (the first one when it overlaps none), no larger
  // than that screen and inside it.
  const QRect* cible = &ecrans.front();
  // Starting at 0 with a strict comparison keeps the first screen when nothing overlaps, and the
  // earlier of two screens with equal overlap.
  std::int64_t meilleur = 0;
  for (const QRect& e : ecrans) {
    std::int64_t lc = 0, hc = 0;
    if (l >= 1 && H >= 1) commun(e, lc, hc);
    if (lc * hc > meilleur) {
      meilleur = lc * hc;
      cible = &e;
    }
  }
  const QRect& e = *cible;
  // The lower bound is itself limited to the screen's width, because std::clamp needs its low
  // bound not to exceed its high one. On a screen 1920 wide, a width of 0 becomes 640 and 5000
  // becomes 1920; on one 600 wide both become 600.
  const std::int64_t nl = std::clamp<std::int64_t>(
      l, std::min<std::int64_t>(kLargeurFenetreRetablie, e.width()), e.width());
  const std::int64_t nh = std::clamp<std::int64_t>(
      H, std::min<std::int64_t>(kHauteurFenetreRetablie, e.height()), e.height());
  // The size was limited first, so the upper bound is never left of the screen's edge. A left of
  // 5000 with a width of 640 on a screen from 0 to 1920 becomes 1280.
  const std::int64_t ng = std::clamp<std::int64_t>(g, e.left(), e.left() + e.width() - nl);
  const std::int64_t nhaut = std::clamp<std::int64_t>(h, e.top(), e.top() + e.height() - nh);
  return QRect(static_cast<int>(ng), static_cast<int>(nhaut), static_cast<int>(nl),
               static_cast<int>(nh));
}

namespace {

std::vector<QRect> EcransDisponibles() {
  std::vector<QRect> ecrans;
  for (const QScreen* s : QGuiApplication::screens()) ecrans.push_back(s->availableGeometry());
  return ecrans;
}

void EcritFichier(const std::string& chemin, const std::string& texte) {
  EcritFichierOctets(chemin, texte);  // silent on failure
}

}  // namespace

std::string CheminPositionFenetre(const std::string& utilisateur) {
  return NomFichier(utilisateur, ".ecr");
}

std::string CheminParametresAffichage(const std::string& utilisateur) {
  return NomFichier(utilisateur, ".ini");
}

// A file that does not open leaves the window as it is. A file that ends early keeps the window's
// present values for the missing numbers, since the variables start from its geometry.
void ChargePositionFenetre(TLecteurPrincipale& fenetre, const std::string& utilisateur) {
  LecteurLignes f(CheminPositionFenetre(utilisateur));
  if (!f.Ouvert()) return;
  std::string ligne;
  // The numbers are kept apart until all are read: a rectangle made of a damaged file's
  // numbers could overflow.
  const QRect avant = fenetre.geometry();
  std::int32_t haut = avant.top(), gauche = avant.left(), largeur = avant.width(),
               hauteur = avant.height();
  bool lu = false;
  for (int n = 1; n <= 5 && f.Suivante(ligne); ++n) {
    const std::int32_t v = Nombre(ligne);
    switch (n) {
      case 1:
        // A first number other than 0 maximizes the window and ends the reading, so the geometry
        // is left alone.
        if (v != 0) {
          fenetre.setWindowState(fenetre.windowState() | Qt::WindowMaximized);
          return;
        }
        // Both state bits are cleared before the geometry is set, so that the saved rectangle
        // applies to a window in its normal state.
        fenetre.setWindowState(fenetre.windowState() &
                               ~(Qt::WindowMaximized | Qt::WindowMinimized));
        break;
      case 2:
        haut = v;
        break;
      case 3:
        gauche = v;
        break;
      case 4:
        largeur = v;
        break;
      case 5:
        hauteur = v;
        break;
    }
    lu = true;
  }
  // The numbers of a damaged file must not put the window where no screen shows it.
  if (lu) {
    fenetre.setGeometry(PlacementSurUnEcran(gauche, haut, largeur, hauteur, EcransDisponibles()));
  }
}

void SauvePositionFenetre(TLecteurPrincipale& fenetre, const std::string& utilisateur) {
  std::string texte;
  if ((fenetre.windowState() & Qt::WindowMaximized) != 0) {
    texte = Ligne(1);
  } else {
    const QRect r = fenetre.geometry();
    texte = Ligne(0) + Ligne(r.top()) + Ligne(r.left()) + Ligne(r.width()) + Ligne(r.height());
  }
  EcritFichier(CheminPositionFenetre(utilisateur), texte);
}

std::string LigneTuile(TJeuVoies& voies, const TModeleSites& sites, int t) {
  // A tile out of range and a channel whose lock cannot be taken both give "-1", the line of an
  // empty tile. The range test comes first, so Verrou gets a valid index.
  if (t < 0 || t >= kNbTuilesMax || voies.Verrou(t) != 0) return "-1";
  const TVoie& voie = voies[t];
  const bool plan = voie.TuilePlan != 0;
  // strnlen stops at the end of the array even when the text fills it without a final zero. These
  // copies are made under the channel's lock, which is released before the search of the site
  // model.
  const std::string nom(voie.NomCamera, strnlen(voie.NomCamera, sizeof voie.NomCamera));
  const std::string site(voie.Site, strnlen(voie.Site, sizeof voie.Site));
  const std::int32_t idCamera = voie.IdCamera;
  voies.Libere(t);

  // A tile that shows a map is saved by the map's position in the model: the third one, p = 2,
  // gives "10003". A map that is no longer in the list gives "-1".
  if (plan) {
    for (int p = 0; p < sites.NbPlansVisu && p < kNbMaxPlansVisu; ++p) {
      if (nom == sites.Plans[p].Nom) return Format("%d", kBasePlanTuile + p);
    }
    return "-1";
  }
  if (idCamera >= 0) {
    // In multi-site or zone mode the camera's number alone is not enough for a match: the site's
    // name must agree too. Otherwise the first camera with that number is taken.
    const bool parSite = sites.ModeMulti != 0 || sites.ModeZones != 0;
    for (int c = 0; c < sites.NbCamerasSites && c < kNbMaxCamerasSites; ++c) {
      const TCameraSite& camera = sites.CamerasSites[c];
      if (camera.IdCamera != idCamera) continue;
      if (parSite && site != camera.Site) continue;
      return Format("%.20s:%d", camera.Site, camera.IdCamera);
    }
  }
  return "-1";
}

void ChargeParametresAffichage(TLecteurPrincipale& fenetre, const std::string& utilisateur,
                               bool avecPosition) {
  if (avecPosition) ChargePositionFenetre(fenetre, utilisateur);
  LecteurLignes f(CheminParametresAffichage(utilisateur));
  if (!f.Ouvert()) return;
  bool fenetresLues[kNbFenetresMultiVueAffichage] = {};
  std::string ligne;
  // n counts lines from 1 and selects their meaning. The loop also stops at the end of a short
  // file, and the controls of the missing lines keep their state.
  for (int n = 1; n <= kNbLignesParametresAffichage && f.Suivante(ligne); ++n) {
    const std::int32_t v = Nombre(ligne);
    if (n >= kPremiereLigneTuiles && n < kPremiereLigneTuiles + kNbTuilesMax) {
      AppliqueLigneTuile(n - kPremiereLigneTuiles, ligne);
      continue;
    }
    if (n >= kPremiereLigneFenetres && n <= kDerniereLigneFenetres) {
      // The writer puts zeros here in DirectX mode, so these lines are skipped and the table keeps
      // its values.
      if (EtatIncrustations.ModeDirectX != 0) continue;
      const int k = (n - kPremiereLigneFenetres) / 10;
      *ChampMultiVue(ReglagesAffichage.ReglagesMultiVue[k], (n - kPremiereLigneFenetres) % 10) = v;
      fenetresLues[k] = true;
      continue;
    }
    switch (n) {
      case 1:
        fenetre.FlagAutoRemplissage->setChecked(v != 0);
        break;
      case 2:
        fenetre.DebutAutoRemplissage->setText(plat::text::ToQString(ligne));
        break;
      case 3:
        fenetre.CaseAjuster->setChecked(v != 0);
        break;
      case 4:
        fenetre.CaseTailleReelle->setChecked(v != 0);
        Etat.TailleReelle = v != 0 ? 1 : 0;
        break;
      case 5:
        fenetre.FlagCycle->setChecked(v != 0);
        break;
      case 6:
        fenetre.DureeCycle->setText(plat::text::ToQString(ligne));
        break;
      case 7:
        Positionne(fenetre.QMjpeg, v);
        break;
      case 8:
        Positionne(fenetre.FMjpeg, v);
        break;
      // A code outside 0..14 leaves the layout already asked for.
      case 9:
        if (v >= 0 && v <= 14) Etat.CodeMosaiqueDemande = v;
        break;
      case kLigneMultiVue:
        fenetre.FlagMultiVue->setChecked(v != 0);
        break;
      case 187:
        fenetre.OpaciteLEO->setValue(v);
        break;
      case 189:
        fenetre.FlagMasquerBandeaux->setChecked(v != 0);
        break;
      case 190:
        // Full screen is not entered during the reading: the window's timer does it later, from
        // the event loop.
        if (v != 0) fenetre.TimerPleinEcran.start();
        break;
      case 191:
        fenetre.CbToujoursVisible->setChecked(v != 0);
        break;
      case 192:
        Etat.FenetreNormale = v != 0 ? 1 : 0;
        break;
      default:  // 188: not used
        break;
    }
  }
  // Applied after the loop, so that a window gets its ten fields together and not one by one.
  // Windows with no line read are left untouched.
  for (int k = 0; k < kNbFenetresMultiVueAffichage; ++k) {
    if (fenetresLues[k])
      fenetre.Modules().ReglagesMultiVue.Applique(k, ReglagesAffichage.ReglagesMultiVue[k]);
  }
}

// The order of the lines below is the file format: 9 lines, 16 tiles, 1 line, 16 times 10 window
// fields and 6 last lines make the 192 that the reader counts.
void SauveParametresAffichage(TLecteurPrincipale& fenetre, const std::string& utilisateur,
                              bool avecPosition) {
  if (avecPosition) SauvePositionFenetre(fenetre, utilisateur);
  const std::string debut = plat::text::FromQString(fenetre.DebutAutoRemplissage->text());
  const std::string duree = plat::text::FromQString(fenetre.DureeCycle->text());
  std::string texte;
  texte += Ligne(Coche(fenetre.FlagAutoRemplissage));
  // The typed text is reduced to a number before it is written, so text that starts with no number
  // is saved as 0.
  texte += Ligne(Nombre(debut));
  texte += Ligne(Coche(fenetre.CaseAjuster));
  texte += Ligne(Coche(fenetre.CaseTailleReelle));
  texte += Ligne(Coche(fenetre.FlagCycle));
  texte += Ligne(Nombre(duree));
  texte += Ligne(fenetre.QMjpeg->value());
  texte += Ligne(fenetre.FMjpeg->value());
  const TProprietaires& proprietaires = fenetre.Proprietaires();
  // The layout now shown is written here, while the reader puts it in CodeMosaiqueDemande, as a
  // request still to be carried out.
  texte += Ligne(proprietaires.JeuTuiles.CodeMosaique);
  for (int t = 0; t < kNbTuilesMax; ++t) {
    texte += LigneTuile(proprietaires.Voies, proprietaires.Sites, t) + "\r\n";
  }
  texte += Ligne(Coche(fenetre.FlagMultiVue));
  for (int k = 0; k < kNbFenetresMultiVueAffichage; ++k) {
    TReglageMultiVue& r = ReglagesAffichage.ReglagesMultiVue[k];
    // Each entry is refreshed from its window just before it is written. In DirectX mode it is
    // not, and ten zeros go out in its place to keep the later lines at their numbers.
    if (EtatIncrustations.ModeDirectX == 0) fenetre.Modules().ReglagesMultiVue.Lit(k, r);
    for (int champ = 0; champ < 10; ++champ) {
      texte += Ligne(EtatIncrustations.ModeDirectX != 0 ? 0 : *ChampMultiVue(r, champ));
    }
  }
  texte += Ligne(fenetre.OpaciteLEO->value());
  texte += Ligne(0);
  texte += Ligne(Coche(fenetre.FlagMasquerBandeaux));
  texte += Ligne(Etat.PleinEcran);
  texte += Ligne(Coche(fenetre.CbToujoursVisible));
  texte += Ligne(Etat.FenetreNormale);
  EcritFichier(CheminParametresAffichage(utilisateur), texte);
}
