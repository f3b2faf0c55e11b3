/*
 * Builds the window that drives one camera: presets, centring, continuous movement, zoom and the
 * rounds schedule. A handler checks the driven tile, works out its values, then gives FileCommande
 * a function that fills the channel record and raises a request flag. The target is read from
 * SelectionTuile.VoiePtz at the moment of the action, so an open window can be pointed at another
 * tile and told by message to refresh its title. SelectionTuile must be filled before the window
 * is created, because FormCreate takes the tile and the preset right from it. The display
 * functions at the end act on the clicked tile instead and need no open window.
 */
#include "viewer/app/commandes/fenetre_ptz.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "suite/history.h"
#include "suite/look.h"
#include "suite/records/camera.h"
#include "viewer/app/commandes/commandes_camera.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/session/session.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/commandes_voie.h"

using plat::text::Format;
using plat::text::ToQString;

// The current window, or null when there is none. CreeFenetrePtz sets it; FormDestroy and the
// destructor clear it.
TCmdPtz* CmdPtz = nullptr;
static const TInscriptionEtat InscriptionCmdPtz{CmdPtz};

namespace {

constexpr const char* kCaption = "Enregistreur Vid\xE9o";
constexpr int kLargeur = 177;
constexpr int kHauteur = 742;
constexpr int kBouton = 33;

// Button numbers (1..44) of each direction: centring, fast, slow.
struct TBoutonsDirection {
  TDirectionPtz direction;
  int centrage, rapide, lent;
  int colonne, ligne;  // place in the 3 x 3 grid
};
// The centre cell (1, 1) has no entry: Construit puts a zoom pair there. With presets 1 to 16 and
// zoom buttons 33, 34, 43 and 44, these numbers fill 1 to 44 without a gap or a duplicate, which
// the QSBouton array relies on.
constexpr TBoutonsDirection kDirections[] = {
    {TDirectionPtz::HautGauche, 17, 21, 35, 0, 0}, {TDirectionPtz::Haut, 18, 26, 36, 1, 0},
    {TDirectionPtz::HautDroite, 19, 27, 37, 2, 0}, {TDirectionPtz::Gauche, 20, 28, 38, 0, 1},
    {TDirectionPtz::Droite, 22, 29, 39, 2, 1},     {TDirectionPtz::BasGauche, 23, 30, 40, 0, 2},
    {TDirectionPtz::Bas, 24, 31, 41, 1, 2},        {TDirectionPtz::BasDroite, 25, 32, 42, 2, 2},
};

// The arrow of a direction, drawn once per button.
QImage Fleche(int colonne, int ligne) {
  QImage image(17, 17, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(8.5, 8.5);
  // The grid cell gives the direction: column 1, row 0 makes dx 0 and dy -1, hence an angle of -90
  // degrees. The path below points right at angle 0 and y grows downwards, so that arrow points
  // up.
  const int dx = colonne - 1, dy = ligne - 1;
  const double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / M_PI;
  p.rotate(angle);
  QPainterPath fleche;
  fleche.moveTo(7, 0);
  fleche.lineTo(-1, -6);
  fleche.lineTo(-1, -2.5);
  fleche.lineTo(-7, -2.5);
  fleche.lineTo(-7, 2.5);
  fleche.lineTo(-1, 2.5);
  fleche.lineTo(-1, 6);
  fleche.closeSubpath();
  p.fillPath(fleche, QColor(30, 30, 30));
  return image;
}

TQSBouton* NouveauBouton(QWidget* parent, const QString& nom, int x, int y, int w, int h) {
  auto* b = new TQSBouton(parent);
  b->setObjectName(nom);
  b->setGeometry(x, y, w, h);
  b->SetFontColor(clBlack);
  return b;
}

}  // namespace

// Both limits are needed: the tile count of the site model and the fixed size kNbTuilesMax. It
// also rejects -1, no tile chosen. The handlers call it before they use VoiePtz as an index.
bool TCmdPtz::VoieValide() const {
  return SelectionTuile.VoiePtz >= 0 && SelectionTuile.VoiePtz < sites_.NbTuiles &&
         SelectionTuile.VoiePtz < kNbTuilesMax;
}

// Names the camera from VoiePtz without checking it, so callers must have passed VoieValide first.
void TCmdPtz::HistoriquePtz(const std::string& detail) {
  const std::string camera = voies_.NomCamera(SelectionTuile.VoiePtz);
  EcritHistorique("Commande PTZ", 'V', NomUtilisateurCourant(sites_).c_str(), 1, camera.c_str(),
                  detail.c_str());
}

TCmdPtz::TCmdPtz(QWidget* owner, TJeuVoies& voies, const TModeleSites& sites)
    : plat::Form(owner), voies_(voies), sites_(sites) {
  setObjectName("CmdPtz");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  Construit();
}

TCmdPtz::~TCmdPtz() {
  delete ApplicationEvents1;
  ApplicationEvents1 = nullptr;
  // The global is cleared only if it still points here, so that the end of an older window cannot
  // erase the pointer to a newer one.
  if (CmdPtz == this) CmdPtz = nullptr;
}

// Button number n is stored in QSBouton[n - 1], while its object name carries n itself. The array
// is cleared first, then filled by the preset loop, the direction loop and the two zoom pairs
// taken from it.
void TCmdPtz::Construit() {
  for (TQSBouton*& b : QSBouton) b = nullptr;
  auto groupe = [this](const char* nom, const char* titre, int haut, int hauteur) {
    auto* g = new QGroupBox(ToQString(titre), this);
    g->setObjectName(nom);
    g->setGeometry(4, haut, kLargeur - 8, hauteur);
    return g;
  };
  GroupePreset = groupe("GroupePreset", "Preset ", 4, 196);
  for (int k = 0; k < 16; ++k) {
    const int n = k + 1;
    TQSBouton* b = NouveauBouton(GroupePreset, QString("QSBouton%1").arg(n), 8 + (k % 4) * 39,
                                 20 + (k / 4) * 37, kBouton, kBouton);
    b->SetCaption(Format("%d", n));
    // k is captured by value, since the loop variable is gone when the click comes. It is the
    // index from 0: the button captioned 5 calls CommandePreset(4).
    b->OnClick = [this, k](QWidget*) { CommandePreset(k); };
    QSBouton[k] = b;
  }
  FlagGetPreset = new QRadioButton(QStringLiteral("Atteindre"), GroupePreset);
  FlagGetPreset->setObjectName("FlagGetPreset");
  FlagGetPreset->setGeometry(8, 170, 78, 20);
  // The two radio buttons share a parent and so exclude each other. Starting on this one makes a
  // preset click move the camera, not overwrite the preset.
  FlagGetPreset->setChecked(true);
  // The literal is cut after the accented letter because a hexadecimal escape takes in all the
  // hexadecimal digits that follow, and the f of the next part would be one.
  FlagSetPreset = new QRadioButton(ToQString("D\xE9"
                                             "finir"),
                                   GroupePreset);
  FlagSetPreset->setObjectName("FlagSetPreset");
  FlagSetPreset->setGeometry(88, 170, 72, 20);

  GroupeCentrage = groupe("GroupeCentrage", "Centrage ", 204, 140);
  GroupeRapide = groupe("GroupeRapide", "Mouvement continu rapide ", 348, 140);
  GroupeLent = groupe("GroupeLent", "Mouvement continu lent", 492, 140);
  // The last cell (2, 2) starts at x 22 + 84 = 106 and y 20 + 76 = 96. A button of 33 ends at 139
  // and 129, inside a group 169 wide and 140 high.
  auto grille = [](int colonne, int ligne) { return QPoint(22 + colonne * 42, 20 + ligne * 38); };
  for (const TBoutonsDirection& d : kDirections) {
    const QPoint o = grille(d.colonne, d.ligne);
    const QImage fleche = Fleche(d.colonne, d.ligne);
    const int numeros[3] = {d.centrage, d.rapide, d.lent};
    QGroupBox* groupes[3] = {GroupeCentrage, GroupeRapide, GroupeLent};
    for (int g = 0; g < 3; ++g) {
      TQSBouton* b = NouveauBouton(groupes[g], QString("QSBouton%1").arg(numeros[g]), o.x(), o.y(),
                                   kBouton, kBouton);
      b->SetImage(fleche);
      QSBouton[numeros[g] - 1] = b;
      const TDirectionPtz direction = d.direction;
      // Centring is a single command per click. The two continuous grids start the movement on
      // press and stop it on release, so the camera moves for as long as the button is held.
      if (g == 0) {
        b->OnClick = [this, direction](QWidget*) { CommandeCentrage(direction); };
      } else {
        const std::int32_t vitesse = g == 1 ? VitesseRapide : VitesseLente;
        b->OnMouseDown = [this, direction, vitesse](QWidget*, Qt::MouseButton,
                                                    Qt::KeyboardModifiers, int, int) {
          CommandeMouvementContinu(direction, vitesse);
        };
        b->OnMouseUp = [this](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
          CommandeArretMouvement();
        };
      }
    }
  }
  // The zoom pair in the middle of each grid.
  const QPoint centre = grille(1, 1);
  // Two buttons of height 16 with a gap of 1 take up the 33 pixels of an ordinary button. The
  // pairs of the three groups share the same click handlers, so the fast and slow groups do not
  // change the zoom command.
  auto paire = [&](QGroupBox* g, const QString& plus, const QString& moins) {
    TQSBouton* p = NouveauBouton(g, plus, centre.x(), centre.y(), kBouton, 16);
    TQSBouton* m = NouveauBouton(g, moins, centre.x(), centre.y() + 17, kBouton, 16);
    p->SetCaption("+");
    m->SetCaption("-");
    p->OnClick = [this](QWidget*) { BoutonZoomPlusClick(); };
    m->OnClick = [this](QWidget*) { BoutonZoomMoinsClick(); };
    return std::make_pair(p, m);
  };
  std::tie(BoutonZoomPlus, BoutonZoomMoins) = paire(GroupeCentrage, "BoutonZoomPlus", "BoutonZoomMoins");
  std::tie(QSBouton[32], QSBouton[33]) = paire(GroupeRapide, "QSBouton33", "QSBouton34");
  std::tie(QSBouton[42], QSBouton[43]) = paire(GroupeLent, "QSBouton43", "QSBouton44");

  FlagPlanningRondes = new QCheckBox(QStringLiteral("Planning de rondes actif"), this);
  FlagPlanningRondes->setObjectName("FlagPlanningRondes");
  FlagPlanningRondes->setGeometry(8, 640, kLargeur - 12, 22);
  // Qt emits clicked for the user's action but not for setChecked, so ChargePresets can show the
  // stored state without queuing a command.
  connect(FlagPlanningRondes, &QCheckBox::clicked, this, [this] { FlagPlanningRondesClick(); });
  resize(kLargeur, kHauteur);
}

// Installs the message handler, colours the window, then applies the state held in SelectionTuile.
// Construit must have run before, as the buttons are used here.
void TCmdPtz::FormCreate() {
  ApplicationEvents1 = new FenetreMessages("Ptz", this);
  ApplicationEvents1->Fenetre().SetHandler(
      [this](std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
        return ApplicationEvents1Message(msg, ParamW(wparam), ParamL(lparam));
      });
  // 1.
  move(0, 0);
  setAutoFillBackground(true);
  QPalette fond = palette();
  fond.setColor(QPalette::Window, ColorToQColor(LookCommun.LookCouleurFond));
  setPalette(fond);
  for (TQSBouton* b : QSBouton) AppliqueCouleursBouton(b);
  AppliqueCouleursBouton(BoutonZoomPlus);
  AppliqueCouleursBouton(BoutonZoomMoins);
  // 2.
  FlagSetPreset->setEnabled(SelectionTuile.DroitDefinirPreset != 0);
  SelectionTuile.FenetrePtzOuverte = 1;
  MajTitrePtz();
  // 3.
  if (sites_.ModeMulti == 0 && VoieValide()) ChargePresets();
}

void TCmdPtz::ChargePresets() {
  std::int32_t id = -1;
  // A result other than 0 means the lock was not obtained, so there is nothing to release. The
  // lock covers just the copy of the camera number and is given back before the file is read, so a
  // slow disk does not hold up the channel.
  if (voies_.Verrou(SelectionTuile.VoiePtz) != 0) return;
  id = voies_[SelectionTuile.VoiePtz].IdCamera;
  voies_.Libere(SelectionTuile.VoiePtz);
  const std::string chemin =
      plat::paths::Local(Format("%.200s\\cameras_v1.dat", Dossiers.RepDonnees.c_str()));
  std::FILE* f = std::fopen(chemin.c_str(), "rb");
  if (f == nullptr) return;
  auto camera = std::make_unique<TParamCamera>();
  bool trouve = false;
  // Reads whole records until the camera is found. An incomplete record at the end of the file
  // stops the search like the end itself, and the captions then keep their numbers.
  while (std::fread(camera.get(), sizeof(TParamCamera), 1, f) == 1) {
    if (camera->IdCamera == id) {
      trouve = true;
      break;
    }
  }
  std::fclose(f);
  if (!trouve) return;
  // A preset without a name keeps its number.
  for (int k = 0; k < 16; ++k) {
    // At most 20 characters of the name are taken.
    const std::string nom = Format("%.20s", camera->NomsPresets[k]);
    QSBouton[k]->SetCaption(nom.empty() ? Format("%d", k + 1) : nom);
  }
  FlagPlanningRondes->setChecked(Etat.PlanningRondesActif[SelectionTuile.VoiePtz] != 0);
}

bool TCmdPtz::ApplicationEvents1Message(std::uint32_t msg, std::uint32_t, std::int32_t) {
  // The test against 0 keeps a message numbered 0 from matching an identifier that is itself still
  // 0.
  if (msg != 0 && msg == IdsMessages.OrvaleKp9WM_NEW_INDICE_PTZ) {
    MajTitrePtz();
    return true;
  }
  if (msg != 0 && msg == IdsMessages.OrvaleKp9WM_FERME_PTZ) {
    Close();
    return true;
  }
  return false;
}

void TCmdPtz::FormClose(plat::CloseAction& action) {
  SelectionTuile.FenetrePtzOuverte = 0;
  action = plat::CloseAction::Free;
}

// Repeats the reset of FormClose for a window destroyed without being closed, so the open flag
// does not stay at 1.
void TCmdPtz::FormDestroy() {
  SelectionTuile.FenetrePtzOuverte = 0;
  if (CmdPtz == this) CmdPtz = nullptr;
}

void TCmdPtz::MajTitrePtz() {
  if (!VoieValide()) return;
  SetCaption(Format("%.20s", voies_.NomCamera(SelectionTuile.VoiePtz).c_str()));
}

void TCmdPtz::CommandePreset(int index) {
  // The index runs from 0 to 15 and goes to the channel as it is; the texts add 1. Index 4 is
  // announced as preset 5 and queued as NumeroPreset 4.
  if (!VoieValide() || index < 0 || index > 15) return;
  // The mode is read once, before the question is shown, so the confirmation, the request and the
  // history line all speak of the same action.
  const bool definir = FlagSetPreset->isChecked();
  if (definir &&
      plat::dialogs::ShowMessage(Format("Voulez-vous modifier la d\xE9"
                                        "finition du PRESET %d?",
                                        index + 1),
                                 kCaption, plat::dialogs::MB_YESNO | plat::dialogs::MB_ICONQUESTION) !=
          plat::dialogs::IDYES) {
    return;
  }
  FileCommande(voies_, SelectionTuile.VoiePtz, [&](TVoie& v) {
    v.NumeroPreset = index;
    if (definir) {
      v.DemandeSpr = 1;
    } else {
      v.DemandeGpr = 1;
    }
  });
  std::string detail;
  if (definir) {
    plat::dialogs::ShowMessage("Le PRESET est modifi\xE9", kCaption, plat::dialogs::MB_OK);
    detail = Format("Modification du Preset %d", index + 1);
  } else {
    detail = Format("D\xE9"
                    "placement au Preset %d",
                    index + 1);
  }
  HistoriquePtz(detail);
}

// Turns a direction into a click at a quarter, half or three quarters of the tile picture. For a
// picture 352 wide and 288 high, HautDroite gives X = 3 * 352 / 4 = 264 and Y = 288 / 4 = 72.
// Without a picture control there is no size to work from, and nothing is queued.
void TCmdPtz::CommandeCentrage(TDirectionPtz direction) {
  if (!VoieValide() || FenetreCommandes() == nullptr) return;
  std::int32_t H = 0, W = 0;
  if (TailleImageTuile(voies_, sites_, SelectionTuile.VoiePtz, H, W) != 0) return;
  std::int32_t X = 0, Y = 0;
  switch (direction) {
    case TDirectionPtz::HautGauche: X = W / 4, Y = H / 4; break;
    case TDirectionPtz::Haut: X = W / 2, Y = H / 4; break;
    case TDirectionPtz::HautDroite: X = 3 * W / 4, Y = H / 4; break;
    case TDirectionPtz::Gauche: X = W / 4, Y = H / 2; break;
    case TDirectionPtz::Droite: X = 3 * W / 4, Y = H / 2; break;
    case TDirectionPtz::BasGauche: X = W / 4, Y = 3 * H / 4; break;
    case TDirectionPtz::Bas: X = W / 2, Y = 3 * H / 4; break;
    case TDirectionPtz::BasDroite: X = 3 * W / 4, Y = 3 * H / 4; break;
  }
  FileCommande(voies_, SelectionTuile.VoiePtz, [&](TVoie& v) {
    v.ZoneX = X;
    v.ZoneY = Y;
    // The picture's size goes with the point, as pixel coordinates mean nothing without it.
    v.ZoneH = H;
    v.ZoneW = W;
    v.DemandePtz = 1;
  });
  HistoriquePtz("D\xE9"
                "placement manuel");
}

// Here x and y are signed speeds, not a point in the picture, and y is positive upwards, the
// reverse of CommandeCentrage. At speed 5, HautGauche gives x = -5 and y = 5, and both zone sizes
// become 2 * 5 + 1 = 11. An axis at rest gives a size of 1, so neither size is ever 0.
void TCmdPtz::CommandeMouvementContinu(TDirectionPtz direction, std::int32_t vitesse) {
  if (!VoieValide()) return;
  const std::int32_t s = vitesse;
  std::int32_t x = 0, y = 0;
  switch (direction) {
    case TDirectionPtz::HautGauche: x = -s, y = s; break;
    case TDirectionPtz::Haut: x = 0, y = s; break;
    case TDirectionPtz::HautDroite: x = s, y = s; break;
    case TDirectionPtz::Gauche: x = -s, y = 0; break;
    case TDirectionPtz::Droite: x = s, y = 0; break;
    case TDirectionPtz::BasGauche: x = -s, y = -s; break;
    case TDirectionPtz::Bas: x = 0, y = -s; break;
    case TDirectionPtz::BasDroite: x = s, y = -s; break;
  }
  FileCommande(voies_, SelectionTuile.VoiePtz, [&](TVoie& v) {
    v.ZoneX = x;
    v.ZoneY = y;
    v.ZoneH = 2 * std::abs(x) + 1;
    v.ZoneW = 2 * std::abs(y) + 1;
    v.DemandeMvt = 1;
  });
}

// Ends the movement begun by CommandeMouvementContinu; called when a direction button of the
// continuous grids is released.
void TCmdPtz::CommandeArretMouvement() {
  if (!VoieValide()) return;
  FileCommande(voies_, SelectionTuile.VoiePtz, [](TVoie& v) { v.DemandeStp = 1; });
}

void TCmdPtz::BoutonZoomPlusClick() {
  if (!VoieValide() || FenetreCommandes() == nullptr) return;
  FileCommande(voies_, SelectionTuile.VoiePtz, [](TVoie& v) { v.DemandeZoomPlus = 1; });
}

void TCmdPtz::BoutonZoomMoinsClick() {
  if (!VoieValide() || FenetreCommandes() == nullptr) return;
  FileCommande(voies_, SelectionTuile.VoiePtz, [](TVoie& v) { v.DemandeZoomMoins = 1; });
}

void TCmdPtz::FlagPlanningRondesClick() {
  if (!VoieValide()) return;
  const bool coche = FlagPlanningRondes->isChecked();
  // Keeps the state per tile in Etat, from which ChargePresets sets the box when a window is
  // opened again.
  Etat.PlanningRondesActif[SelectionTuile.VoiePtz] = coche ? 1 : 0;
  FileCommande(voies_, SelectionTuile.VoiePtz, [coche](TVoie& v) {
    // EtatRondes carries the wanted state and DemandeRnd the request, so unticking the box also
    // queues a command.
    v.EtatRondes = coche ? 1 : 0;
    v.DemandeRnd = 1;
  });
}

// Replaces the window, if there is one, instead of adding a second. The old one goes first because
// its destruction resets FenetrePtzOuverte, which would otherwise undo the 1 set by the new one.
void CreeFenetrePtz(TJeuVoies& voies, const TModeleSites& sites) {
  if (CmdPtz != nullptr) plat::DestroyForm(CmdPtz);
  CmdPtz = plat::NewForm<TCmdPtz>(FenetreCommandes(), voies, sites);
  CmdPtz->Show();
}

namespace {

// The pointer to member chooses which display request to raise, so the three public functions
// share one range check. The tile is TuileSelectionnee, which may differ from the VoiePtz driven
// by the window; with -1, no selection, nothing is queued.
void VisuTuile(TJeuVoies& voies, const TModeleSites& sites, std::uint8_t TVoie::*demande) {
  const std::int32_t tuile = SelectionTuile.TuileSelectionnee;
  if (tuile < 0 || tuile >= sites.NbTuiles || tuile >= kNbTuilesMax) return;
  FileCommande(voies, tuile, [demande](TVoie& v) { v.*demande = 1; });
}

}  // namespace

void FlagVisuNormaleClick(TJeuVoies& voies, const TModeleSites& sites) {
  VisuTuile(voies, sites, &TVoie::DemandeVisuNormal);
}
void FlagVisuMasquerClick(TJeuVoies& voies, const TModeleSites& sites) {
  VisuTuile(voies, sites, &TVoie::DemandeVisuMasquer);
}
void FlagVisuMontrerClick(TJeuVoies& voies, const TModeleSites& sites) {
  VisuTuile(voies, sites, &TVoie::DemandeVisuMontrer);
}
