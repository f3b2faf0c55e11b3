/*
 * Edits one map: a picture carrying icons for cameras, output commands, input states and buttons.
 * ChargeSaisie takes a working copy of the table record into CopiePlan; the mouse handlers and
 * menu commands change that copy, redraw the kind concerned and call MajEtatSaisie, which compares
 * it with the table to tell whether something is modified. Only ValideSaisie stores, through
 * StockePlan, and cancelling reloads the copy. The dialogs exchange values through global objects
 * that are filled before the display and read after it. IconeSelectionnee and GenreSelectionne
 * together name the icon pressed last, since each kind has its own list.
 */
#include "settings/pages/map_page.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <type_traits>
#include <utility>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/record_file.h"
#include "suite/skins.h"
#include "suite/traces.h"
#include "settings/pages/detection_widgets.h"
#include "settings/pages/input_state_dialog.h"
#include "settings/pages/map_icon_dialogs.h"
#include "settings/pages/output_command_dialog.h"
#include "settings/pages/page_texts.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"

using plat::text::CompareAsciiFold;
using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;
using namespace page_ui;

namespace {

// Side in pixels of the default symbols, and the size of an icon control until a picture of its
// own is shown.
constexpr int kTailleSymbole = 40;
// Offsets of the dialogs from the settings window's top left corner, in pixels: one vertical
// offset for all, and a horizontal one by command.
constexpr int kDecalageDialogueY = 140;
constexpr int kDecalageAjoutCamera = 600;
constexpr int kDecalageModificationPlan = 500;
constexpr int kDecalageBouton = 350;

// Texts without an id elsewhere.
constexpr int kLibelleImagePlan = 363;
constexpr int kLibelleModifier = 364;
constexpr int kLibelleCommandes = 365;
constexpr int kLibelleProprietes = 366;
constexpr int kLibelleEtats = 367;
constexpr int kLibelleNavigation = 373;
constexpr int kLibelleChangerImage = 374;

// Labels 16, 18 and 19 (cameras, add, delete) are read from the language file: other pages'
// tables give their built-in texts.
constexpr TTexteDefaut kLibellesPlan[] = {
    {88, "Libell\xE9"},
    {98, "Ok"},
    {100, "Sortie"},
    {238, "Annuler"},
    {282, "Plans"},
    {292,
     "Entr\xE9"
     "e"},
    {kLibelleImagePlan, "Image"},
    {kLibelleModifier, "Modifier"},
    {kLibelleCommandes, "Commandes"},
    {kLibelleProprietes, "Propri\xE9t\xE9s"},
    {kLibelleEtats, "Etats"},
    {kLibelleNavigation, "Navigation plan / Preset"},
    {kLibelleChangerImage, "Changer l'image"},
};

constexpr TTexteDefaut kMessagesPlan[] = {
    {7, "Annuler"},
    {12, "Nombre maximum de cam\xE9ras atteint"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {38, "Veuillez renseigner les champs suivants :"},
    {45, "Doublon :"},
    {47, "Ce libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
    {58, "Le plan ne comporte aucun symbole"},
    {59, "Les plans sans cam\xE9ra n'apparaissent pas dans le module d'exploitation..."},
    {60, "Double-clic dans l'image pour ajouter une cam\xE9ra.\r\n"
         "Clic droit pour ajouter, modifier ou supprimer une cam\xE9ra."},
};

constexpr TTextesPage kTextesPlan = TextesPage("plan", kLibellesPlan, kMessagesPlan);

// --- Default symbols -------------------------------------------------------------------

QPixmap Symbole(const std::function<void(QPainter&)>& dessin) {
  // Gives each drawing the same transparent, smoothed square, so the symbols differ only in the
  // function passed in.
  QPixmap p(kTailleSymbole, kTailleSymbole);
  p.fill(Qt::transparent);
  QPainter peintre(&p);
  peintre.setRenderHint(QPainter::Antialiasing, true);
  dessin(peintre);
  return p;
}

// Two shapes: a dome for pan-tilt-zoom cameras and a box with a lens hood for the others; the body
// colour comes from the caller.
QPixmap SymboleCamera(QColor corps, bool dome) {
  return Symbole([corps, dome](QPainter& p) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(corps);
    if (dome) {
      // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock, so 180 *
      // 16 draws the upper half of the circle.
      p.drawChord(QRectF(6, 8, 28, 28), 0, 180 * 16);
      p.drawRect(QRectF(6, 21, 28, 5));
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(20, 16), 4, 4);
    } else {
      p.drawRoundedRect(QRectF(4, 12, 26, 16), 3, 3);
      p.drawPolygon(QPolygonF({QPointF(30, 16), QPointF(37, 12), QPointF(37, 28), QPointF(30, 24)}));
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(12, 20), 3, 3);
    }
  });
}

QPixmap SymboleInterrupteur() {
  return Symbole([](QPainter& p) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawRoundedRect(QRectF(8, 4, 24, 32), 4, 4);
    p.setBrush(QColor(0xE0, 0x40, 0x30));
    p.drawRoundedRect(QRectF(13, 8, 14, 12), 2, 2);
  });
}

QPixmap SymboleEtat() {
  return Symbole([](QPainter& p) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(0x30, 0xC0, 0x40));
    p.drawEllipse(QPointF(20, 20), 13, 13);
    p.setBrush(QColor(0xC0, 0xFF, 0xC0));
    p.drawEllipse(QPointF(16, 16), 4, 4);
  });
}

// White arrow to the right on a blue tile: the default look of a button that opens another map.
QPixmap SymboleNavigation() {
  return Symbole([](QPainter& p) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(0x40, 0x80, 0xE0));
    p.drawRoundedRect(QRectF(3, 3, 34, 34), 5, 5);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(9, 16), QPointF(21, 16), QPointF(21, 9), QPointF(32, 20),
                             QPointF(21, 31), QPointF(21, 24), QPointF(9, 24)}));
  });
}

// White target on an orange tile: the default look of a button that calls a camera preset.
QPixmap SymbolePreset() {
  return Symbole([](QPainter& p) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(0xF0, 0xB0, 0x20));
    p.drawRoundedRect(QRectF(3, 3, 34, 34), 5, 5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.5));
    p.drawEllipse(QPointF(20, 20), 10, 10);
    p.drawEllipse(QPointF(20, 20), 3, 3);
  });
}

// Drawn on its own 24 pixel canvas, not through Symbole, because it sits beside the text in
// PanelInfos and not on the map.
QPixmap SymboleAvertissement() {
  QPixmap p(24, 24);
  p.fill(Qt::transparent);
  QPainter peintre(&p);
  peintre.setRenderHint(QPainter::Antialiasing, true);
  peintre.setPen(QPen(Qt::black, 1));
  peintre.setBrush(QColor(0xFF, 0xD0, 0x00));
  peintre.drawPolygon(QPolygonF({QPointF(12, 1), QPointF(23, 22), QPointF(1, 22)}));
  peintre.setPen(QPen(Qt::black, 2.5));
  peintre.drawLine(QPointF(12, 8), QPointF(12, 15));
  peintre.drawPoint(QPointF(12, 19));
  return p;
}

// A label that is never shown to the user and only keeps a default pixmap; the display methods
// fetch it with pixmap(). The parent owns it.
QLabel* PictureCachee(QWidget* parent, const char* nom, const QPixmap& image) {
  auto* l = new QLabel(parent);
  l->setObjectName(nom);
  l->setPixmap(image);
  l->hide();
  return l;
}

// Prefix of an icon's object name; with the two-digit tag, the seventh camera icon is
// "IconeCam07".
const char* NomGenre(std::uint8_t genre) {
  switch (genre) {
    case kGenreCamera:
      return "IconeCam";
    case kGenreCommande:
      return "IconeCde";
    case kGenreEtat:
      return "IconeEtat";
    default:
      return "IconeBouton";
  }
}

// Translates the page's kind byte into the kind used by the list functions (NbIcones, RetireIcone,
// PlaceIcone). Anything that is not a camera, command or state becomes a button, kGenreAucun
// included, so a caller must check the selected kind first.
TGenreIcone GenreRegle(std::uint8_t genre) {
  switch (genre) {
    case kGenreCamera:
      return TGenreIcone::Camera;
    case kGenreCommande:
      return TGenreIcone::Commande;
    case kGenreEtat:
      return TGenreIcone::Etat;
    default:
      return TGenreIcone::Bouton;
  }
}

// Folder part of a stored picture path (up to and including its last separator) and its
// file part.
void DecoupeChemin(const std::string& chemin, std::string& dossier, std::string& fichier) {
  // "C:\Images\rdc.bmp" splits into "C:\Images\" and "rdc.bmp"; a bare "rdc.bmp" gives an empty
  // folder, which ChargeImagePlan takes to mean the maps folder.
  const std::size_t p = chemin.find_last_of("\\:/");
  dossier = p == std::string::npos ? std::string() : chemin.substr(0, p + 1);
  fichier = p == std::string::npos ? chemin : chemin.substr(p + 1);
}

// A folder that does not exist has an empty canonical path in Qt; the first test keeps two missing
// folders from passing as the same one.
bool MemeDossier(const std::string& a, const std::string& b) {
  const QString ca = QFileInfo(QString::fromLocal8Bit(a.c_str())).canonicalFilePath();
  const QString cb = QFileInfo(QString::fromLocal8Bit(b.c_str())).canonicalFilePath();
  return !ca.isEmpty() && ca == cb;
}

QImage LitImage(const std::string& cheminLocal) {
  if (!plat::paths::FileExists(cheminLocal)) return {};
  return LitImageBmp(cheminLocal);
}

// For example "Portail, Sortie 3": device label, translated word, output or input number.
std::string Hint(const std::string& libelle, const std::string& mot, std::int32_t numero) {
  return libelle + ", " + mot + " " + std::to_string(numero);
}

// A navigation button's hint: the map's label, or the camera's with its preset's name (its
// number when the preset has no name). `cible` indexes the map or camera table.
std::string HintBouton(const TIconeBouton& e, int cible) {
  // cible must be a valid index in the table that TypeAction selects, which AfficheBoutons checks
  // before calling. Examples: "Cour (Entree)" for a named preset, "Cour (preset 4)" for an unnamed
  // one.
  if (e.TypeAction == 1) return FieldText(TablePlans.ParamPlans[cible].Libelle);
  const TParamCamera& c = TableCameras.ParamCameras[cible];
  // Presets are numbered from 1 and the names stored from 0; a number outside 1 to 16 reads no
  // name and falls back to the numbered form.
  const std::string preset =
      e.Preset >= 1 && e.Preset <= 16 ? FieldText(c.NomsPresets[e.Preset - 1]) : std::string();
  return FieldText(c.Libelle) +
         (!preset.empty() ? " (" + preset + ")"
                          : " (preset " + std::to_string(static_cast<int>(e.Preset)) + ")");
}

}  // namespace

const TTextesPage* TextesPagePlan() {
  return &kTextesPlan;
}

// --- Icon controls ---------------------------------------------------------------------

TIconePlan::TIconePlan(QWidget* parent, std::uint8_t genre, int tag)
    : QLabel(parent), Genre(genre), Tag(tag) {
  setObjectName(ToQString(Format("%s%02d", NomGenre(genre), tag)));
  setAttribute(Qt::WA_TranslucentBackground);
  setScaledContents(genre == kGenreBouton);
  resize(kTailleSymbole, kTailleSymbole);
}

void TIconePlan::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(this, event);
  // An accepted press is not passed on to the parent widget, so pressing an icon acts on that icon
  // alone.
  event->accept();
}

void TIconePlan::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(this, event);
}

void TIconePlan::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(this, event);
}

TImagePlan::TImagePlan(QWidget* parent) : QLabel(parent) {}

void TImagePlan::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(event);
}

void TImagePlan::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDblClick) OnDblClick();
}

// --- Page ------------------------------------------------------------------------------

TFormPlan::TFormPlan(QWidget* owner, TChoixImageCarte choixImage)
    : TPageSaisie(owner), choixImage_(std::move(choixImage)) {
  // The dialogs' texts are registered together with the page's own, so they are known before any
  // dialog is made.
  EnregistreTextesPage(&kTextesPlan);
  EnregistreTextesPage(TextesDlgIconesPlan());
  EnregistreTextesPage(TextesDlgCommande());
  EnregistreTextesPage(TextesDlgEtat());
  setObjectName("FormPlan");
  CreeControles();
  CreeMenu();
}

// Builds every widget once, including the full set of icon controls for each kind. Displaying a
// map later only dresses, shows and hides these controls and creates none. The widgets belong to
// their Qt parents, so the page keeps plain pointers.
void TFormPlan::CreeControles() {
  SetCaption("Plans");
  FixeTexte(LabelForm, "Plans");
  QWidget* p = PanelSaisie;

  PanelPlan = new QWidget(p);
  PanelPlan->setObjectName("PanelPlan");
  PanelPlan->setFixedSize(kLargeurImage, kHauteurImage);
  // Black background under the picture, created before ImagePlan so that it lies below; it is what
  // shows when the map has no readable picture.
  ShapeFond = new QLabel(PanelPlan);
  ShapeFond->setObjectName("ShapeFond");
  ShapeFond->setGeometry(0, 0, kLargeurImage, kHauteurImage);
  ShapeFond->setAutoFillBackground(true);
  QPalette noir = ShapeFond->palette();
  noir.setColor(QPalette::Window, Qt::black);
  ShapeFond->setPalette(noir);
  ImagePlan = new TImagePlan(PanelPlan);
  ImagePlan->setObjectName("ImagePlan");
  ImagePlan->setGeometry(0, 0, kLargeurImage, kHauteurImage);
  // The picture is stretched over the whole area whatever its size, so icon positions in percent
  // of the area stay valid when the picture is changed.
  ImagePlan->setScaledContents(true);
  ImagePlan->OnMouseDown = [this](QMouseEvent* e) { ImagePlanMouseDown(e); };
  // A double-click on the picture is a shortcut for the menu's add-camera command.
  ImagePlan->OnDblClick = [this] { AjouteCamera(); };

  IconeCam = PictureCachee(p, "IconeCam", SymboleCamera(QColor(0xC0, 0xC0, 0xC0), false));
  IconeCamFixe = PictureCachee(p, "IconeCamFixe", SymboleCamera(QColor(0x70, 0xB0, 0xF0), false));
  IconeCamPtz = PictureCachee(p, "IconeCamPtz", SymboleCamera(QColor(0xF0, 0x90, 0x40), true));
  IconeInterrupteur = PictureCachee(p, "IconeInterrupteur", SymboleInterrupteur());
  IconeEtat = PictureCachee(p, "IconeEtat", SymboleEtat());
  ImageBouton = PictureCachee(p, "ImageBouton", SymboleNavigation());
  ImagePreset = PictureCachee(p, "ImagePreset", SymbolePreset());

  // Gives an icon its first symbol and links its mouse events to the page; each handler receives
  // the icon itself, so all kinds share the same three handlers.
  auto branche = [this](TIconePlan* icone, const QPixmap& symbole) {
    icone->setPixmap(symbole);
    icone->hide();
    icone->raise();
    icone->OnMouseDown = [this](TIconePlan* i, QMouseEvent* e) { IconeMouseDown(i, e); };
    icone->OnMouseMove = [this](TIconePlan* i, QMouseEvent* e) { IconeMouseMove(i, e); };
    icone->OnMouseUp = [this](TIconePlan* i, QMouseEvent* e) { IconeMouseUp(i, e); };
  };
  auto cree = [this, &branche](TIconePlan** icones, int nb, std::uint8_t genre,
                               const QPixmap& symbole) {
    for (int k = 0; k < nb; ++k) {
      icones[k] = new TIconePlan(PanelPlan, genre, k + 1);
      branche(icones[k], symbole);
    }
  };
  // Made in this order, so camera icons lie above the others.
  cree(IconesBoutons, kNbMaxBoutonsPlan, kGenreBouton, ImageBouton->pixmap());
  cree(IconesCommandes, kNbMaxIconesCommandes, kGenreCommande, IconeInterrupteur->pixmap());
  cree(IconesEtats, kNbMaxIconesEtats, kGenreEtat, IconeEtat->pixmap());
  cree(IconesCameras, kNbMaxIconesCameras, kGenreCamera, IconeCam->pixmap());

  LabelLibelle = NouveauLabel(p, "LabelLibelle", "Libell\xE9");
  // The edit accepts no more characters than the length limit of a map name.
  EditLibelle = NouvelEdit(p, "EditLibelle", static_cast<int>(kLongueurNomPlan));
  LabelCheminImage = NouveauLabel(p, "LabelCheminImage", "Image");
  EditCheminImage = NouvelEdit(p, "EditCheminImage");
  EditCheminImage->setReadOnly(true);
  BtnSelRep = NouveauBouton(p, "BtnSelRep", "...", 26, 22);

  PanelInfos = NouveauPanel(p, "PanelInfos");
  {
    auto* v = new QVBoxLayout(PanelInfos);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(8);
    LabelAide = NouveauLabel(PanelInfos, "LabelAide", "");
    LabelAide->setWordWrap(true);
    ImageWarning = new QLabel(PanelInfos);
    ImageWarning->setObjectName("ImageWarning");
    ImageWarning->setPixmap(SymboleAvertissement());
    ImageWarning->setFixedSize(24, 24);
    LabelNoCam = NouveauLabel(PanelInfos, "LabelNoCam", "");
    LabelNoCam->setWordWrap(true);
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(6);
    ligne->addWidget(ImageWarning, 0, Qt::AlignTop);
    ligne->addWidget(LabelNoCam, 1);
    v->addWidget(LabelAide);
    v->addLayout(ligne);
    v->addStretch(1);
  }

  auto* droite = new QVBoxLayout;
  droite->setSpacing(4);
  droite->addWidget(LabelLibelle);
  droite->addWidget(EditLibelle);
  droite->addSpacing(8);
  droite->addWidget(LabelCheminImage);
  auto* ligneImage = new QHBoxLayout;
  ligneImage->setSpacing(4);
  ligneImage->addWidget(EditCheminImage, 1);
  ligneImage->addWidget(BtnSelRep);
  droite->addLayout(ligneImage);
  droite->addSpacing(10);
  droite->addWidget(PanelInfos, 1);

  auto* colonnes = new QHBoxLayout(p);
  colonnes->setContentsMargins(8, 8, 8, 8);
  colonnes->setSpacing(10);
  colonnes->addWidget(PanelPlan, 0, Qt::AlignTop);
  colonnes->addLayout(droite, 1);

  // Each change of either field, typed or set by code, leads to a new comparison with the table
  // record.
  connect(EditLibelle, &QLineEdit::textChanged, this, [this] { MajEtatSaisie(); });
  connect(EditCheminImage, &QLineEdit::textChanged, this, [this] { MajEtatSaisie(); });
  BtnSelRep->OnClick = [this](QWidget*) { ChoisitImage(); };
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
}

void TFormPlan::CreeMenu() {
  PopupMenuIcone = new QMenu(this);
  PopupMenuIcone->setObjectName("PopupMenuIcone");
  // Makes one submenu with its add, delete and change actions and stores them in the members
  // given. The texts stay empty until AppliqueLangue sets them.
  auto sousMenu = [this](const char* nom, QAction** ajt, const char* nomAjt, QAction** suppr,
                         const char* nomSuppr, QAction** autre, const char* nomAutre) {
    QMenu* m = PopupMenuIcone->addMenu(QString());
    m->setObjectName(nom);
    *ajt = m->addAction(QString());
    (*ajt)->setObjectName(nomAjt);
    *suppr = m->addAction(QString());
    (*suppr)->setObjectName(nomSuppr);
    *autre = m->addAction(QString());
    (*autre)->setObjectName(nomAutre);
    return m;
  };
  MenuCameras = sousMenu("MenuCameras", &PopUpCamAjt, "PopUpCamAjt", &PopUpCamSuppr,
                         "PopUpCamSuppr", &PopUpCamModif, "PopUpCamModif");
  MenuCommandes = sousMenu("MenuCommandes", &PopUpCdeAjt, "PopUpCdeAjt", &PopUpCdeSuppr,
                           "PopUpCdeSuppr", &PopUpCdePropr, "PopUpCdePropr");
  MenuEtats = sousMenu("MenuEtats", &PopUpEtatAjt, "PopUpEtatAjt", &PopUpEtatSuppr,
                       "PopUpEtatSuppr", &PopUpEtatPropr, "PopUpEtatPropr");
  MenuBoutons = sousMenu("MenuBoutons", &PopUpBoutonAjt, "PopUpBoutonAjt", &PopUpBoutonSuppr,
                         "PopUpBoutonSuppr", &PopUpBoutonPropr, "PopUpBoutonPropr");
  PopUpMenuIconeFond = PopupMenuIcone->addAction(QString());
  PopUpMenuIconeFond->setObjectName("PopUpMenuIconeFond");

  // The delete commands pass their kind on, so a command acts only when the icon pressed last is
  // of that kind.
  connect(PopUpCamAjt, &QAction::triggered, this, [this] { AjouteCamera(); });
  connect(PopUpCamSuppr, &QAction::triggered, this, [this] { SupprimeIcone(kGenreCamera); });
  connect(PopUpCamModif, &QAction::triggered, this, [this] { ModifieCamera(); });
  connect(PopUpCdeAjt, &QAction::triggered, this, [this] { AjouteCommande(); });
  connect(PopUpCdeSuppr, &QAction::triggered, this, [this] { SupprimeIcone(kGenreCommande); });
  connect(PopUpCdePropr, &QAction::triggered, this, [this] { ModifieCommande(); });
  connect(PopUpEtatAjt, &QAction::triggered, this, [this] { AjouteEtat(); });
  connect(PopUpEtatSuppr, &QAction::triggered, this, [this] { SupprimeIcone(kGenreEtat); });
  connect(PopUpEtatPropr, &QAction::triggered, this, [this] { ModifieEtat(); });
  connect(PopUpBoutonAjt, &QAction::triggered, this, [this] { AjouteBouton(); });
  connect(PopUpBoutonSuppr, &QAction::triggered, this, [this] { SupprimeIcone(kGenreBouton); });
  connect(PopUpBoutonPropr, &QAction::triggered, this, [this] { ModifieBouton(); });
  connect(PopUpMenuIconeFond, &QAction::triggered, this, [this] { ChoisitImage(); });
}

void TFormPlan::FormCreate() {
  // No icon is selected until one is pressed, and the selection must have a value before any
  // command can read it.
  IconeSelectionnee = -1;
  GenreSelectionne = kGenreAucun;
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  // Comes after the skin, since the "..." button takes over ButtonOk's style.
  CopieStyleBouton(ButtonOk, BtnSelRep);
  PanelInfos->SetColor(PanelFenetreSaisie->Color());
  AppliqueLangue();
}

// Sets each visible text again from the current language; FormCreate calls it once the controls
// exist, and it can be called again at a language change.
void TFormPlan::AppliqueLangue() {
  SetCaption(LibellePage(282));
  FixeTexte(LabelForm, LibellePage(282));
  FixeTexte(LabelLibelle, LibellePage(88));
  FixeTexte(LabelCheminImage, LibellePage(kLibelleImagePlan));
  FixeTexte(LabelAide, MessagePage(60));
  FixeTexte(LabelNoCam, MessagePage(58));
  ImageWarning->setToolTip(ToQString(MessagePage(59)));
  MenuCameras->setTitle(ToQString(LibellePage(16)));
  MenuCommandes->setTitle(ToQString(LibellePage(kLibelleCommandes)));
  MenuEtats->setTitle(ToQString(LibellePage(kLibelleEtats)));
  MenuBoutons->setTitle(ToQString(LibellePage(kLibelleNavigation)));
  for (QAction* a : {PopUpCamAjt, PopUpCdeAjt, PopUpEtatAjt, PopUpBoutonAjt}) {
    a->setText(ToQString(LibellePage(18)));
  }
  for (QAction* a : {PopUpCamSuppr, PopUpCdeSuppr, PopUpEtatSuppr, PopUpBoutonSuppr}) {
    a->setText(ToQString(LibellePage(19)));
  }
  PopUpCamModif->setText(ToQString(LibellePage(kLibelleModifier)));
  for (QAction* a : {PopUpCdePropr, PopUpEtatPropr, PopUpBoutonPropr}) {
    a->setText(ToQString(LibellePage(kLibelleProprietes)));
  }
  PopUpMenuIconeFond->setText(ToQString(LibellePage(kLibelleChangerImage)));
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
  // The hints name outputs and inputs in the current language.
  if (IndexPlanPage >= 0 && Saisie()) {
    AfficheCommandes();
    AfficheEtats();
  }
}

// A closed page is freed rather than hidden.
void TFormPlan::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

// Gives the control for an entry index, or null when the index lies outside that kind's array;
// AuPremierPlan relies on this when a list is empty and the index is -1.
TIconePlan* TFormPlan::Icone(std::uint8_t genre, int index) const {
  switch (genre) {
    case kGenreCamera:
      return index >= 0 && index < kNbMaxIconesCameras ? IconesCameras[index] : nullptr;
    case kGenreCommande:
      return index >= 0 && index < kNbMaxIconesCommandes ? IconesCommandes[index] : nullptr;
    case kGenreEtat:
      return index >= 0 && index < kNbMaxIconesEtats ? IconesEtats[index] : nullptr;
    case kGenreBouton:
      return index >= 0 && index < kNbMaxBoutonsPlan ? IconesBoutons[index] : nullptr;
    default:
      return nullptr;
  }
}

// --- Loading ---------------------------------------------------------------------------

void TFormPlan::ChargeImagePlan(const std::string& chemin) {
  // Cleared first, so each early return below leaves the black background and not the picture of
  // the map shown before.
  ImagePlan->clear();
  if (chemin.empty()) return;
  std::string dossier;
  std::string fichier;
  DecoupeChemin(chemin, dossier, fichier);
  // A path without a folder is looked up in the maps folder; one with a folder is taken as it
  // stands.
  const std::string source = plat::paths::Local(
      dossier.empty() ? Format("%s\\%s", Dossiers.RepPlans.c_str(), chemin.c_str()) : chemin);
  if (!plat::paths::FileExists(source)) return;
  const std::string copie =
      plat::paths::Local(Format("%s\\%s", Dossiers.RepPlans.c_str(), fichier.c_str()));
  // A picture stored with a folder of its own is brought into the maps folder before it is shown,
  // and the display then reads that copy. Pictures already there are not copied.
  if (!dossier.empty() && !MemeDossier(plat::paths::Local(dossier), Dossiers.RepPlans)) {
    if (!plat::paths::DirectoryExists(Dossiers.RepPlans)) plat::paths::CreateDir(Dossiers.RepPlans);
    CopieImageDans(source, Dossiers.RepPlans, fichier);
  }
  // For a bare name this is the same file as source.
  const QImage image = LitImage(copie);
  if (!image.isNull()) ImagePlan->setPixmap(QPixmap::fromImage(image));
}

// Loads the map named by IdPlan and drops whatever was unsaved in the copy. Returns false only
// when filling the fields throws; the picture and icons are displayed in either case.
bool TFormPlan::ChargeSaisie() {
  bool resultat = true;
  LibelleModifie = 0;
  PanelFenetreSaisie->setEnabled(false);
  IndexPlanPage = IndexPlan(static_cast<std::uint32_t>(IdPlan));
  // An index at or past the number of maps in use counts as not found, even if the array still has
  // room there.
  if (IndexPlanPage >= TablePlans.NbPlans) IndexPlanPage = -1;
  // A map that is no longer in the table shows nothing and stores nothing.
  if (IndexPlanPage >= 0) {
    // A copy by value: the table record stays untouched until StockePlan, which is what makes
    // comparing and cancelling possible.
    CopiePlan = TablePlans.ParamPlans[IndexPlanPage];
  } else {
    CopiePlan = TParamPlan{};
  }
  // A drag begun on the previous map must not carry on and move an icon of this one.
  BoutonEnfonce = false;
  DeplacementEnCours = false;
  // An icon pressed on the map shown before names nothing here.
  IconeSelectionnee = -1;
  GenreSelectionne = kGenreAucun;
  try {
    FixeTexte(LabelVoieNom, FieldText(CopiePlan.Libelle));
    FixeTexte(EditLibelle, FieldText(CopiePlan.Libelle));
    FixeTexte(EditCheminImage, FieldText(CopiePlan.CheminImage));
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage("Impossible d'afficher les informations", "Erreur",
                               plat::dialogs::MB_OK);
    resultat = false;
  }
  ChargeImagePlan(FieldText(CopiePlan.CheminImage));
  PanelFenetreSaisie->setEnabled(true);
  // Displaying can remove entries whose camera, device or map is gone. MajEtatSaisie must
  // therefore come after it, so that the page then shows as modified and the cleaned lists can be
  // stored.
  AfficheTout();
  MajEtatSaisie();
  return resultat;
}

// --- Drawing ---------------------------------------------------------------------------

void TFormPlan::Place(TIconePlan* icone, std::int32_t x, std::int32_t y) {
  // Positions are percentages of the picture area and name the icon's top left corner, rounded
  // down. On an area 600 pixels wide, x = 25 puts the icon 150 pixels from the left.
  icone->move(ImagePlan->x() + x * ImagePlan->width() / 100,
              ImagePlan->y() + y * ImagePlan->height() / 100);
}

// Place must have run before, because the cropping below uses the icon's position.
void TFormPlan::MontreImage(TIconePlan* icone, const std::string& image, const QPixmap& defaut) {
  QPixmap p;
  if (!image.empty()) {
    const QImage lue =
        LitImage(plat::paths::Local(Format("%s\\%s", Dossiers.RepBoutons.c_str(), image.c_str())));
    if (!lue.isNull()) p = QPixmap::fromImage(lue);
  }
  // A missing or unreadable picture shows the kind's default symbol.
  if (p.isNull()) p = defaut;
  // Crops what would stick out on the right or at the bottom: a picture 60 pixels wide placed at
  // 580 on an area of 600 keeps its first 20 columns. When no room is left at all, it stays
  // uncropped.
  const int l = std::min(p.width(), ImagePlan->x() + ImagePlan->width() - icone->x());
  const int h = std::min(p.height(), ImagePlan->y() + ImagePlan->height() - icone->y());
  if (l > 0 && h > 0 && (l < p.width() || h < p.height())) p = p.copy(0, 0, l, h);
  icone->setPixmap(p);
  // The control takes the size of the cropped picture, and the drag limits are worked out from
  // that size.
  icone->resize(p.size());
}

namespace {

// Shows the entries of one kind of icon in list order. `montre` places and dresses the icon
// of an entry and returns false when the entry's camera, device or map is gone: that entry
// leaves the copy, so the list stays packed, and the next one takes its place. Icons beyond
// the count are hidden.
template <class Montre>
void AfficheIcones(TParamPlan& plan, TGenreIcone genre, TIconePlan* const* icones, int nbMax,
                   Montre montre) {
  int k = 0;
  // The count is read again at each turn because it shrinks. With entries A, B and C and B's
  // camera gone, B is removed at k = 1, C becomes entry 1 and takes icon 1, and icon 2 is hidden.
  // The loop ends only because RetireIcone lowers the count while k stays put.
  while (k < NbIcones(plan, genre)) {
    if (!montre(k, icones[k])) {
      RetireIcone(plan, genre, k);
      continue;
    }
    icones[k]->show();
    ++k;
  }
  for (int i = k; i < nbMax; ++i) icones[i]->hide();
}

// The device of a device icon (output command, input state): its index, -1 when gone.
int IndexPeripheriqueIcone(std::uint32_t id) {
  // Id 0 means no device, so it is not looked up.
  return id >= 1 ? IndexPeripherique(id) : -1;
}

}  // namespace

// Commands and states have no picture of their own: they get the kind's symbol at its full size. d
// must be a valid index in the device table.
void TFormPlan::MontreSymbolePeripherique(TIconePlan* icone, const QPixmap& symbole, int d,
                                          int libelleMot, std::int32_t numero) {
  icone->setPixmap(symbole);
  icone->resize(kTailleSymbole, kTailleSymbole);
  icone->setToolTip(ToQString(Hint(FieldText(TablePeripheriques.ParamPeripheriques[d].Libelle),
                                   LibellePage(libelleMot), numero)));
}

void TFormPlan::AfficheCameras() {
  // Shared pattern of the four display methods: find the target, return false when it is gone,
  // then place the icon, dress it and set its hint. The entry is read by reference but no longer
  // used once false is returned, so removing it afterwards does no harm.
  AfficheIcones(CopiePlan, TGenreIcone::Camera, IconesCameras, kNbMaxIconesCameras,
                [this](int k, TIconePlan* icone) {
                  const TIconeCamera& e = CopiePlan.Cameras[k];
                  const int cam = e.IdCamera >= 1 ? IndexCamera(e.IdCamera) : -1;
                  if (cam < 0) return false;
                  Place(icone, e.X, e.Y);
                  const TParamCamera& c = TableCameras.ParamCameras[cam];
                  // The picture stored in the entry goes first; without one, the symbol depends on
                  // whether the camera has pan-tilt-zoom.
                  MontreImage(icone, FieldText(e.Image),
                              c.Ptz != 0 ? IconeCamPtz->pixmap() : IconeCamFixe->pixmap());
                  icone->setToolTip(ToQString(FieldText(c.Libelle)));
                  return true;
                });
  // Each display method ends with this, since entries may just have been removed or added.
  AfficheAvertissement();
}

void TFormPlan::AfficheCommandes() {
  AfficheIcones(CopiePlan, TGenreIcone::Commande, IconesCommandes, kNbMaxIconesCommandes,
                [this](int k, TIconePlan* icone) {
                  const TIconeCommande& e = CopiePlan.Commandes[k];
                  const int d = IndexPeripheriqueIcone(e.IdPeripherique);
                  if (d < 0) return false;
                  Place(icone, e.X, e.Y);
                  // Label 100 is the word for an output; the hint reads like "Portail, Sortie 3".
                  MontreSymbolePeripherique(icone, IconeInterrupteur->pixmap(), d, 100,
                                            e.NumSortie);
                  return true;
                });
  AfficheAvertissement();
}

void TFormPlan::AfficheEtats() {
  AfficheIcones(CopiePlan, TGenreIcone::Etat, IconesEtats, kNbMaxIconesEtats,
                [this](int k, TIconePlan* icone) {
                  const TIconeEtat& e = CopiePlan.Etats[k];
                  const int d = IndexPeripheriqueIcone(e.IdPeripherique);
                  if (d < 0) return false;
                  Place(icone, e.X, e.Y);
                  // Label 292 is the word for an input.
                  MontreSymbolePeripherique(icone, IconeEtat->pixmap(), d, 292, e.NumEntree);
                  return true;
                });
  AfficheAvertissement();
}

void TFormPlan::AfficheBoutons() {
  AfficheIcones(CopiePlan, TGenreIcone::Bouton, IconesBoutons, kNbMaxBoutonsPlan,
                [this](int k, TIconePlan* icone) {
                  const TIconeBouton& e = CopiePlan.Boutons[k];
                  // The id is looked up in the maps for action 1 and in the cameras for action 2.
                  // Id 0 or another action leaves -1, so the entry is removed like one whose
                  // target has been deleted.
                  int cible = -1;
                  if (e.IdObjet >= 1) {
                    if (e.TypeAction == 1) cible = IndexPlan(e.IdObjet);
                    if (e.TypeAction == 2) cible = IndexCamera(e.IdObjet);
                  }
                  if (cible < 0) return false;
                  Place(icone, e.X, e.Y);
                  MontreImage(icone, FieldText(e.Image),
                              e.TypeAction == 2 ? ImagePreset->pixmap() : ImageBouton->pixmap());
                  icone->setToolTip(ToQString(HintBouton(e, cible)));
                  return true;
                });
  AfficheAvertissement();
}

// Redraws one kind only, which is enough after a change since the lists do not depend on each
// other.
void TFormPlan::AfficheGenre(std::uint8_t genre) {
  switch (genre) {
    case kGenreCamera:
      AfficheCameras();
      break;
    case kGenreCommande:
      AfficheCommandes();
      break;
    case kGenreEtat:
      AfficheEtats();
      break;
    default:
      AfficheBoutons();
      break;
  }
}

void TFormPlan::AfficheTout() {
  AfficheCameras();
  AfficheCommandes();
  AfficheEtats();
  AfficheBoutons();
}

void TFormPlan::AfficheAvertissement() {
  // The warning shows only when the map has no icon of any kind; a single button is enough to hide
  // it.
  const bool vide = NbIcones(CopiePlan, TGenreIcone::Camera) < 1 &&
                    NbIcones(CopiePlan, TGenreIcone::Commande) < 1 &&
                    NbIcones(CopiePlan, TGenreIcone::Etat) < 1 &&
                    NbIcones(CopiePlan, TGenreIcone::Bouton) < 1;
  ImageWarning->setVisible(vide);
  LabelNoCam->setVisible(vide);
}

void TFormPlan::AuPremierPlan(std::uint8_t genre) {
  // A new entry goes to the end of its list, so its icon is count - 1. Call this after the display
  // method, which may change the count.
  if (TIconePlan* i = Icone(genre, NbIcones(CopiePlan, GenreRegle(genre)) - 1)) i->raise();
}

// --- Modified state --------------------------------------------------------------------

void TFormPlan::MajEtatSaisie() {
  // Leaves the modified state alone while the base page reports no entry in progress.
  if (!Saisie()) return;
  bool modifie = false;
  if (IndexPlanPage >= 0 && IndexPlanPage < TablePlans.NbPlans) {
    const TParamPlan& r = TablePlans.ParamPlans[IndexPlanPage];
    // The label and picture path live in the edits until storing, so they are compared from there
    // and not from CopiePlan's own fields. LibelleModifie stays set even if the old label is typed
    // back, until the next load or store.
    if (Texte(EditLibelle) != FieldText(CopiePlan.Libelle)) {
      LibelleModifie = 1;
      modifie = true;
    }
    if (Texte(EditCheminImage) != FieldText(CopiePlan.CheminImage)) modifie = true;
    // Whole arrays are compared, unused slots included; each loop stops at the first difference,
    // and the later ones do not start once modifie is true.
    for (int k = 0; k < kNbMaxIconesCameras && !modifie; ++k) {
      const TIconeCamera& a = CopiePlan.Cameras[k];
      const TIconeCamera& b = r.Cameras[k];
      modifie = a.X != b.X || a.Y != b.Y || a.IdCamera != b.IdCamera ||
                a.TypeIcone != b.TypeIcone || FieldText(a.Image) != FieldText(b.Image);
    }
    for (int k = 0; k < kNbMaxIconesCommandes && !modifie; ++k) {
      const TIconeCommande& a = CopiePlan.Commandes[k];
      const TIconeCommande& b = r.Commandes[k];
      modifie = a.X != b.X || a.Y != b.Y || a.IdPeripherique != b.IdPeripherique ||
                a.NumSortie != b.NumSortie || a.Stable != b.Stable || a.Duree != b.Duree;
    }
    for (int k = 0; k < kNbMaxIconesEtats && !modifie; ++k) {
      const TIconeEtat& a = CopiePlan.Etats[k];
      const TIconeEtat& b = r.Etats[k];
      modifie = a.X != b.X || a.Y != b.Y || a.IdPeripherique != b.IdPeripherique ||
                a.NumEntree != b.NumEntree;
    }
    for (int k = 0; k < kNbMaxBoutonsPlan && !modifie; ++k) {
      const TIconeBouton& a = CopiePlan.Boutons[k];
      const TIconeBouton& b = r.Boutons[k];
      modifie = a.X != b.X || a.Y != b.Y || a.IdObjet != b.IdObjet ||
                a.TypeAction != b.TypeAction || a.Preset != b.Preset ||
                CompareAsciiFold(FieldText(a.Image), FieldText(b.Image)) != 0;
    }
    // Entries cleaned out of the lists change the counts alone.
    if (!modifie) {
      modifie = CopiePlan.NbCameras != r.NbCameras || CopiePlan.NbCommandes != r.NbCommandes ||
                CopiePlan.NbEtats != r.NbEtats || CopiePlan.NbBoutons != r.NbBoutons;
    }
  }
  // Without a table record for this map nothing counts as modified, so the buttons are told so and
  // ValideSaisie returns at once.
  Modifie = modifie ? 1 : 0;
  MontreBoutons(Modifie != 0);
}

// --- Checks and storing ----------------------------------------------------------------

bool TFormPlan::ValideControles() {
  // The trimmed label is written back to the edit, because ValideSaisie stores the edit's text and
  // would otherwise keep the spaces.
  const std::string libelle = plat::text::Trim(Texte(EditLibelle));
  FixeTexte(EditLibelle, libelle);
  std::string texte;
  for (int i = 0; i < Borne(TablePlans.NbPlans, kNbMaxPlans); ++i) {
    // The map's own record is skipped, or saving without renaming would be reported as a
    // duplicate.
    if (i == IndexPlanPage) continue;
    // Case is ignored for ASCII letters, so "Accueil" and "ACCUEIL" count as the same label.
    if (CompareAsciiFold(FieldText(TablePlans.ParamPlans[i].Libelle), libelle) == 0) {
      texte = MessagePage(45) + "\r\n\r\n" + MessagePage(47);
      break;
    }
  }
  // The empty label is reported only when no duplicate was found, so one message appears at a
  // time.
  if (texte.empty() && libelle.empty()) {
    texte = MessagePage(38) + "\r\n\r\n" + Texte(LabelLibelle) + "\r\n";
  }
  if (texte.empty()) return true;
  plat::dialogs::ShowMessage(texte, MessagePage(17), plat::dialogs::MB_OK);
  return false;
}

// Stores the copy when it was modified. True means that the caller may go on: nothing to store,
// stored, refused by the user, or the map no longer exists. False means a field was rejected or
// storing failed.
bool TFormPlan::ValideSaisie(bool bDemande) {
  if (Modifie == 0) return true;
  if (!ValideControles()) return false;
  // Answering no drops the modified mark without storing; the table keeps its record, and the next
  // load replaces the copy.
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    Modifie = 0;
    return true;
  }
  bool resultat = true;
  // Looked up again by id, because the index found at loading may no longer be that of this map.
  IndexPlanPage = IndexPlan(static_cast<std::uint32_t>(IdPlan));
  if (IndexPlanPage < 0 || IndexPlanPage >= TablePlans.NbPlans) return true;  // the map is gone
  try {
    // Returns the record's index after storing; a negative one is turned into an exception so that
    // both kinds of failure end in the same message.
    IndexPlanPage = StockePlan(IndexPlanPage, CopiePlan, Texte(EditLibelle),
                               Texte(EditCheminImage));
    if (IndexPlanPage < 0) throw std::runtime_error("plan");
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(21), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  MajEtatSaisie();
  if (LibelleModifie != 0) {
    // The table is sorted by label: the record may have moved.
    ChargeSaisie();
    // The tree displays map labels, so a renamed map needs the tree's timer to refresh it.
    // FormReglage can be null, as when the page is used without the settings window.
    if (FormReglage != nullptr) ArbreReglage(FormReglage)->TimerArbre->start();
    LibelleModifie = 0;
  }
  ConfigModifiee = true;
  return resultat;
}

void TFormPlan::ButtonOkClick() {
  setFocus();
  // The Ok button stores without asking, then has the settings window save. An unmodified page
  // also counts as valid and reaches the save.
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
}

void TFormPlan::ButtonCancelClick() {
  // Reloading from the table is all that is needed to undo: label, picture path, icons and
  // selection are replaced together.
  if (ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str())) ChargeSaisie();
}

// --- Mouse -----------------------------------------------------------------------------

void TFormPlan::MontreMenu(const QPoint& global) {
  // popup returns at once and does not wait for a choice, so the commands run later and find their
  // icon through IconeSelectionnee and GenreSelectionne.
  PopupMenuIcone->popup(global);
}

// Hides the commands that need an icon. The add commands stay visible wherever the user clicks;
// IconeMouseDown then shows the pair that fits the pressed icon.
void TFormPlan::CacheCommandesIcone() {
  for (QAction* a : {PopUpCamSuppr, PopUpCamModif, PopUpCdeSuppr, PopUpCdePropr, PopUpEtatSuppr,
                     PopUpEtatPropr, PopUpBoutonSuppr, PopUpBoutonPropr}) {
    a->setVisible(false);
  }
}

void TFormPlan::ImagePlanMouseDown(QMouseEvent* event) {
  // On the bare picture only the add commands and the change of picture are offered. The last
  // selection is kept, but the commands that would use it are hidden.
  CacheCommandesIcone();
  PopUpMenuIconeFond->setVisible(true);
  if (event->button() == Qt::RightButton) MontreMenu(event->globalPosition().toPoint());
}

void TFormPlan::IconeMouseDown(TIconePlan* icone, QMouseEvent* event) {
  // Either button selects the icon; the left one also starts a move and the right one opens the
  // menu.
  BoutonEnfonce = true;
  IconeSelectionnee = icone->Tag - 1;
  GenreSelectionne = icone->Genre;
  if (event->button() == Qt::LeftButton) {
    // A second left press during a move keeps the first grip point and starting position.
    if (!DeplacementEnCours) {
      DeplacementEnCours = true;
      // The grip is relative to the icon, the starting position relative to the panel.
      PointSaisie = event->position().toPoint();
      DepartIcone = icone->pos();
    }
  } else if (event->button() == Qt::RightButton) {
    CacheCommandesIcone();
    switch (icone->Genre) {
      case kGenreCamera:
        PopUpCamSuppr->setVisible(true);
        PopUpCamModif->setVisible(true);
        break;
      case kGenreCommande:
        PopUpCdeSuppr->setVisible(true);
        PopUpCdePropr->setVisible(true);
        break;
      case kGenreEtat:
        PopUpEtatSuppr->setVisible(true);
        PopUpEtatPropr->setVisible(true);
        break;
      default:
        PopUpBoutonSuppr->setVisible(true);
        PopUpBoutonPropr->setVisible(true);
        break;
    }
    // The menu may take the button's release, so the press is forgotten now; otherwise the icon
    // would follow the mouse afterwards.
    BoutonEnfonce = false;
    MontreMenu(event->globalPosition().toPoint());
  }
}

void TFormPlan::IconeMouseMove(TIconePlan* icone, QMouseEvent* event) {
  if (!BoutonEnfonce || !DeplacementEnCours) return;
  // Moves the icon by the distance between pointer and grip, both measured inside the icon. An
  // icon at (100, 50) gripped at (10, 10) with the pointer now at (25, 12) goes to (115, 52).
  const QPoint p = icone->pos() + event->position().toPoint() - PointSaisie;
  int x = std::min(p.x(), ImagePlan->x() + ImagePlan->width() - icone->width());
  int y = std::min(p.y(), ImagePlan->y() + ImagePlan->height() - icone->height());
  // The left and top limits are applied last, so an icon larger than the picture area is held at
  // its top left corner.
  x = std::max(x, ImagePlan->x());
  y = std::max(y, ImagePlan->y());
  if (x == icone->x() && y == icone->y()) return;
  icone->move(x, y);
}

void TFormPlan::IconeMouseUp(TIconePlan* icone, QMouseEvent*) {
  BoutonEnfonce = false;
  // Reached without a move in progress after a right click or a cancelled move; nothing is stored
  // then.
  if (!DeplacementEnCours) return;
  DeplacementEnCours = false;
  const int index = icone->Tag - 1;
  // A plain click must not rewrite the position, because converting pixels back to percent can
  // lose one: on a width of 640, 33 percent is drawn at pixel 211, and 211 * 100 / 640 gives 32.
  if (icone->pos() == DepartIcone) return;
  const int w = ImagePlan->width();
  const int h = ImagePlan->height();
  // Offset inside the picture area, held between 0 and the last place where the whole icon fits,
  // before it becomes a percentage.
  const int dx = std::max(0, std::min(icone->x() - ImagePlan->x(), w - icone->width()));
  const int dy = std::max(0, std::min(icone->y() - ImagePlan->y(), h - icone->height()));
  PlaceIcone(CopiePlan, GenreRegle(icone->Genre), index, dx * 100 / w, dy * 100 / h);
  // The new display puts the icon exactly where the rounded percentage says and crops its picture
  // again for the new place.
  AfficheGenre(icone->Genre);
  MajEtatSaisie();
}

// Each icon command begins with this: a dialog about to open could take the mouse release that
// would have ended the move.
void TFormPlan::AnnuleDeplacement() {
  BoutonEnfonce = false;
  DeplacementEnCours = false;
}

// --- Icon commands ---------------------------------------------------------------------

QPoint TFormPlan::PositionDialogue(int decalageX) const {
  // Relative to the settings window, or to the page's own window when there is none. With a window
  // at (100, 80) and an offset of 600, the dialog opens at (700, 220).
  const QWidget* fenetre = FormReglage != nullptr ? static_cast<const QWidget*>(FormReglage)
                                                  : window();
  return {fenetre->x() + decalageX, fenetre->y() + kDecalageDialogueY};
}

namespace {

// Shows a dialog of the page modally at that place, then frees it.
template <class T>
void MontreDialogue(TFormPlan* page, QPoint position) {
  // A guarded pointer becomes null if the dialog is deleted during its display, so the test at the
  // end prevents freeing it twice.
  QPointer<T> d;
  // Decided at compile time: the icon dialogs take the page's picture choice as a second argument,
  // the command and state dialogs only their owner.
  if constexpr (std::is_constructible_v<T, QWidget*, const TChoixImageCarte&>) {
    d = plat::NewForm<T>(page, page->ChoixImage());  // the icon dialogs choose pictures
  } else {
    d = plat::NewForm<T>(page);
  }
  // Must be set before ShowModal, since the dialogs place themselves from these values when shown.
  d->PosX = position.x();
  d->PosY = position.y();
  d->ShowModal();
  if (d != nullptr) plat::DestroyForm(d);
}

// True means the list cannot take another entry, and the user has already been told; callers just
// return, before any dialog opens.
bool Plein(const TParamPlan& plan, TGenreIcone genre) {
  const TVerdictSaisie v = ControleAjoutIcone(plan, genre);
  if (v.Resultat) return false;
  plat::dialogs::ShowMessage(v.Texte, MessagePage(12), plat::dialogs::MB_OK);
  return true;
}

}  // namespace

bool TFormPlan::SelectionDe(std::uint8_t genre) const {
  // The count is checked as well, because a display since the press may have removed entries and
  // left the index past the end. The kind is compared first, so GenreRegle gets a real one.
  return IconeSelectionnee >= 0 && GenreSelectionne == genre &&
         IconeSelectionnee < NbIcones(CopiePlan, GenreRegle(genre));
}

void TFormPlan::AjouteCamera() {
  AnnuleDeplacement();
  if (Plein(CopiePlan, TGenreIcone::Camera)) return;
  // Id 0 makes the dialog start empty. The value read after the display is above 0 only when Ok
  // was chosen.
  IconesPlan.CamIdCamera = 0;
  IconesPlan.CamImage.clear();
  MontreDialogue<TFormDlgCams>(this, PositionDialogue(kDecalageAjoutCamera));
  if (IconesPlan.CamIdCamera <= 0) return;
  AjouteIconeCamera(CopiePlan, static_cast<std::uint32_t>(IconesPlan.CamIdCamera),
                    IconesPlan.CamImage);
  AfficheCameras();
  MajEtatSaisie();
  // After AfficheCameras, so the icon raised belongs to the entry just added.
  AuPremierPlan(kGenreCamera);
}

void TFormPlan::ModifieCamera() {
  AnnuleDeplacement();
  // Only the camera icon pressed last: a selection of another kind names another list.
  if (!SelectionDe(kGenreCamera)) return;
  // A reference into CopiePlan: the assignments below change the copy, not the table.
  TIconeCamera& e = CopiePlan.Cameras[IconeSelectionnee];
  IconesPlan.CamIdCamera = static_cast<std::int32_t>(e.IdCamera);
  IconesPlan.CamImage = FieldText(e.Image);
  MontreDialogue<TFormDlgCams>(this, PositionDialogue(kDecalageModificationPlan));
  // After Annuler the id is 0 and the entry stays as it was; the display is refreshed either way.
  if (IconesPlan.CamIdCamera > 0) {
    e.IdCamera = static_cast<std::uint32_t>(IconesPlan.CamIdCamera);
    e.TypeIcone = 1;
    // Cut to the length of the record's field.
    CopyField(e.Image, IconesPlan.CamImage, kLongueurImageIconeCamera);
  }
  AfficheCameras();
  MajEtatSaisie();
}

void TFormPlan::AjouteCommande() {
  AnnuleDeplacement();
  if (Plein(CopiePlan, TGenreIcone::Commande)) return;
  // Starting values for a new command: no device, output 1, not stable, duration 2. The dialog
  // reads them from CommandeSortie and writes the choice back there.
  CommandeSortie.IdPeripherique = 0;
  CommandeSortie.NumSortie = 1;
  CommandeSortie.Stable = 0;
  CommandeSortie.Duree = 2;
  MontreDialogue<TFormDlgCommande>(this, PositionDialogue(kDecalageModificationPlan));
  // Same convention as the icon dialogs: an id of 0 or less means that nothing is to be added.
  if (CommandeSortie.IdPeripherique <= 0) return;
  AjouteIconeCommande(CopiePlan, static_cast<std::uint32_t>(CommandeSortie.IdPeripherique),
                      CommandeSortie.NumSortie, CommandeSortie.Stable != 0, CommandeSortie.Duree);
  AfficheCommandes();
  AuPremierPlan(kGenreCommande);
  MajEtatSaisie();
}

void TFormPlan::ModifieCommande() {
  AnnuleDeplacement();
  if (!SelectionDe(kGenreCommande)) return;
  // The dialog works on CommandeSortie and not on the entry, so giving up leaves the entry whole.
  TIconeCommande& e = CopiePlan.Commandes[IconeSelectionnee];
  CommandeSortie.IdPeripherique = static_cast<std::int32_t>(e.IdPeripherique);
  CommandeSortie.NumSortie = e.NumSortie;
  CommandeSortie.Stable = e.Stable;
  CommandeSortie.Duree = e.Duree;
  MontreDialogue<TFormDlgCommande>(this, PositionDialogue(kDecalageModificationPlan));
  if (CommandeSortie.IdPeripherique <= 0) return;
  e.IdPeripherique = static_cast<std::uint32_t>(CommandeSortie.IdPeripherique);
  e.NumSortie = CommandeSortie.NumSortie;
  // Stored as exactly 0 or 1, so MajEtatSaisie does not see a difference between two values that
  // both mean true.
  e.Stable = CommandeSortie.Stable != 0 ? 1 : 0;
  e.Duree = CommandeSortie.Duree;
  AfficheCommandes();
  MajEtatSaisie();
}

void TFormPlan::AjouteEtat() {
  AnnuleDeplacement();
  if (Plein(CopiePlan, TGenreIcone::Etat)) return;
  // A new state starts with no device and input 1; the way through EtatEntree is the same as for
  // commands.
  EtatEntree.IdPeripherique = 0;
  EtatEntree.NumEntree = 1;
  MontreDialogue<TFormDlgEtat>(this, PositionDialogue(kDecalageModificationPlan));
  if (EtatEntree.IdPeripherique <= 0) return;
  AjouteIconeEtat(CopiePlan, static_cast<std::uint32_t>(EtatEntree.IdPeripherique),
                  EtatEntree.NumEntree);
  AfficheEtats();
  AuPremierPlan(kGenreEtat);
  MajEtatSaisie();
}

void TFormPlan::ModifieEtat() {
  AnnuleDeplacement();
  if (!SelectionDe(kGenreEtat)) return;
  // The checked index makes this reference valid; the entry changes only after the dialog gives a
  // device id.
  TIconeEtat& e = CopiePlan.Etats[IconeSelectionnee];
  EtatEntree.IdPeripherique = static_cast<std::int32_t>(e.IdPeripherique);
  EtatEntree.NumEntree = e.NumEntree;
  MontreDialogue<TFormDlgEtat>(this, PositionDialogue(kDecalageModificationPlan));
  if (EtatEntree.IdPeripherique <= 0) return;
  e.IdPeripherique = static_cast<std::uint32_t>(EtatEntree.IdPeripherique);
  e.NumEntree = EtatEntree.NumEntree;
  AfficheEtats();
  MajEtatSaisie();
}

void TFormPlan::AjouteBouton() {
  AnnuleDeplacement();
  if (Plein(CopiePlan, TGenreIcone::Bouton)) return;
  // Target 0 opens the button dialog in its state for a new button.
  IconesPlan.BoutonIdObjet = 0;
  IconesPlan.BoutonTypeAction = 1;
  IconesPlan.BoutonPreset = 0;
  IconesPlan.BoutonImage.clear();
  MontreDialogue<TFormDlgBouton>(this, PositionDialogue(kDecalageBouton));
  if (IconesPlan.BoutonIdObjet <= 0) return;
  AjouteBoutonPlan(CopiePlan, static_cast<std::uint32_t>(IconesPlan.BoutonIdObjet),
                   IconesPlan.BoutonTypeAction, IconesPlan.BoutonPreset, IconesPlan.BoutonImage);
  AfficheBoutons();
  AuPremierPlan(kGenreBouton);
  MajEtatSaisie();
}

void TFormPlan::ModifieBouton() {
  AnnuleDeplacement();
  if (!SelectionDe(kGenreBouton)) return;
  TIconeBouton& e = CopiePlan.Boutons[IconeSelectionnee];
  // All four values are loaded, because the dialog leaves preset and picture unchanged on Annuler
  // and rewrites all of them on Ok.
  IconesPlan.BoutonIdObjet = static_cast<std::int32_t>(e.IdObjet);
  IconesPlan.BoutonTypeAction = e.TypeAction;
  IconesPlan.BoutonPreset = e.Preset;
  IconesPlan.BoutonImage = FieldText(e.Image);
  MontreDialogue<TFormDlgBouton>(this, PositionDialogue(kDecalageBouton));
  // Returning here also skips the new display, as the entry has not changed.
  if (IconesPlan.BoutonIdObjet <= 0) return;
  e.IdObjet = static_cast<std::uint32_t>(IconesPlan.BoutonIdObjet);
  e.TypeAction = IconesPlan.BoutonTypeAction;
  e.Preset = IconesPlan.BoutonPreset;
  CopyField(e.Image, IconesPlan.BoutonImage, kLongueurImageBouton);
  AfficheBoutons();
  MajEtatSaisie();
}

void TFormPlan::SupprimeIcone(std::uint8_t genre) {
  AnnuleDeplacement();
  // Checked by kind because an index alone could name an entry in another list.
  if (IconeSelectionnee < 0 || GenreSelectionne != genre) return;
  // Later entries move down by one, so keeping the old index would select the icon that followed.
  if (!RetireIcone(CopiePlan, GenreRegle(genre), IconeSelectionnee)) return;
  // The entry pressed is gone; the next command needs a new press.
  IconeSelectionnee = -1;
  AfficheGenre(genre);
  MajEtatSaisie();
}

void TFormPlan::ChoisitImage() {
  AnnuleDeplacement();
  // The maps folder is created first so that the file dialog has a folder to open in and the copy
  // a place to go.
  if (!plat::paths::DirectoryExists(Dossiers.RepPlans)) plat::paths::CreateDir(Dossiers.RepPlans);
  std::string choisi;
  if (!choixImage_(this, kFiltreImagesCarte, Dossiers.RepPlans, choisi) || choisi.empty()) {
    return;
  }
  std::string dossier;
  std::string fichier;
  DecoupeChemin(choisi, dossier, fichier);
  // The picture keeps its own file name, without the fitting used for icon pictures. It is copied
  // at once, so cancelling the page afterwards undoes the name in the field but not the file.
  if (fichier.empty() || !CopieImageDans(choisi, Dossiers.RepPlans, fichier)) return;
  const QImage image =
      LitImage(plat::paths::Local(Format("%s\\%s", Dossiers.RepPlans.c_str(), fichier.c_str())));
  if (!image.isNull()) {
    ImagePlan->setPixmap(QPixmap::fromImage(image));
  } else {
    // An unreadable picture shows the black background, yet its name is still entered below.
    ImagePlan->clear();
  }
  // Only the edit receives the new name; MajEtatSaisie finds the change by comparing it with
  // CopiePlan, and ValideSaisie stores it from there.
  FixeTexte(EditCheminImage, fichier);
  MajEtatSaisie();
}
