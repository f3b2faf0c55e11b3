/*
 * Carries out what the operator asks for on the tiles: manual recording, snapshots, camera
 * movement, zoom and sound. TCommandesCamera filters the mouse events of the tile controls and the
 * window's wheel, then calls free functions that check the tile and, where one is needed, the
 * user's right. Recording, movement and zoom are left as request fields in the channel's TVoie,
 * written under its lock. SelectionTuile and EtatJoystick carry the selected tile, the click and
 * the zoom direction from one event or timer to the next.
 */
#include "viewer/app/commandes/commandes_camera.h"

#include <QBuffer>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cstdio>
#include <cstring>

#include "platform/datetime/datetime.h"
#include "platform/dialogs/messagebox.h"
#include "platform/msgbus/msgbus.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "suite/history.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/modules_fenetre.h"
#include "viewer/app/session/session.h"
#include "viewer/app/vues/vue_tuiles.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/proprietaires.h"
#include "viewer/live/tile_picture.h"

using plat::text::Format;

TSelectionTuile SelectionTuile;
static const TInscriptionEtat InscriptionSelectionTuile{SelectionTuile};
TEtatJoystick EtatJoystick;
static const TInscriptionEtat InscriptionEtatJoystick{EtatJoystick};

namespace {

constexpr const char* kEvenementPtz = "Commande PTZ";
constexpr const char* kDeplacementManuel =
    "D\xE9"
    "placement manuel";
constexpr std::uint8_t kGenreCamera = 1;

// The commands of the main window they act on (the last one installed).
TCommandesCamera* CommandesCourantes = nullptr;

// A tile must lie both in the current layout and under the fixed maximum: with NbTuiles at 4,
// tiles 0 to 3 pass.
bool TuileValide(const TModeleSites& sites, std::int32_t tuile) {
  return tuile >= 0 && tuile < sites.NbTuiles && tuile < kNbTuilesMax;
}

void Historique(TJeuVoies& voies, const TModeleSites& sites, const char* evenement,
                std::int32_t voie, const char* detail) {
  const std::string camera = voies.NomCamera(voie);
  EcritHistorique(evenement, 'V', NomUtilisateurCourant(sites).c_str(), kGenreCamera,
                  camera.c_str(), detail);
}

// Numbers start at 1 here, so callers add one to a tile or position. A position of -1 thus arrives
// as 0 and gives null, as does a call made before the commands are installed.
TImageTuile* ImageNommee(int numero) {
  TCommandesCamera* c = CommandesCourantes;
  if (c == nullptr || numero < 1 || numero > kNbTuilesMax) return nullptr;
  return c->VueTuiles().ImageDeTuile(numero - 1);
}

// The picture control's picture as a JPEG under the default name, in the fixed export folder
// or else the program folder; said to the operator once written.
void EnregistrePhotoTuile(TJeuVoies& voies, std::int32_t tuile, const std::string& nom) {
  // A channel's picture may be displayed at another place than its own tile number. A negative
  // place, or a channel that cannot be locked, leaves the tile's number in use.
  std::int32_t emplacement = tuile;
  if (voies.Verrou(tuile) == 0) {
    if (voies[tuile].EmplacementAffichage >= 0) emplacement = voies[tuile].EmplacementAffichage;
    voies.Libere(tuile);
  }
  QImage photo;
  if (EtatIncrustations.ModeDirectX != 0) {
    // The accelerated display: the tile's control as the operator sees it.
    TCommandesCamera* c = CommandesCourantes;
    if (c == nullptr || !c->Modules().PhotoDirectX) return;
    photo = c->Modules().PhotoDirectX(emplacement);
    if (photo.isNull()) return;
  } else {
    TImageTuile* image = ImageNommee(emplacement + 1);
    if (image == nullptr || !image->APicture()) return;
    photo = image->Picture();
  }
  QByteArray bmp;
  {
    QBuffer tampon(&bmp);
    tampon.open(QIODevice::WriteOnly);
    if (!photo.save(&tampon, "BMP")) return;
  }
  // The output buffer is as large as the BMP. A longer JPEG would be reported by its length
  // without being copied, hence the length test after the call, before anything is written to
  // disk.
  std::string jpeg(static_cast<std::size_t>(bmp.size()), '\0');
  std::int32_t longueur = 0;
  if (ConvertitBmpEnJpeg(reinterpret_cast<const std::uint8_t*>(bmp.constData()),
                         static_cast<std::int32_t>(bmp.size()),
                         reinterpret_cast<std::uint8_t*>(jpeg.data()), longueur,
                         static_cast<std::int32_t>(jpeg.size())) != 0 ||
      longueur > static_cast<std::int32_t>(jpeg.size())) {
    return;
  }
  jpeg.resize(static_cast<std::size_t>(longueur));
  std::string dossier = Dossiers.RepExe;
  while (!dossier.empty() && dossier.back() == '/') dossier.pop_back();
  // The forced export folder replaces the program folder. Its fixed array may be full with no
  // terminating zero, so the length is bounded by the array's size.
  if (Etat.ExportForce != 0)
    dossier.assign(Etat.RepExportForce, strnlen(Etat.RepExportForce, sizeof Etat.RepExportForce));
  const std::string chemin =
      plat::paths::Local(Format("%.200s\\%.100s", dossier.c_str(), nom.c_str()));
  std::FILE* fichier = std::fopen(chemin.c_str(), "wb");
  if (fichier == nullptr) return;
  const bool ecrit = std::fwrite(jpeg.data(), 1, jpeg.size(), fichier) == jpeg.size();
  // Buffered bytes can still fail to reach the disk at fclose, so its result counts too. It stands
  // first in the test so that the file is closed even after a short write.
  if (std::fclose(fichier) != 0 || !ecrit) return;
  plat::dialogs::ShowMessage("La photo est enregistr\xE9"
                             "e",
                             "Enregistreur Vid\xE9o", plat::dialogs::MB_OK);
}

// Zoom of the current tile, with the checks of a wheel notch or a joystick request.
void ZoomTuileCourante(TJeuVoies& voies, const TModeleSites& sites) {
  const std::int32_t tuile = SelectionTuile.TuileSelectionnee;
  if (!TuileValide(sites, tuile) || ImageNommee(tuile + 1) == nullptr) return;
  // The channel is locked twice, briefly: DroitCameraVoie takes the same lock itself, so the first
  // hold ends before the right is checked and the request is written under a second one.
  if (voies.Verrou(tuile) != 0) return;
  const bool ptz = voies[tuile].PtzAutorise != 0;
  voies.Libere(tuile);
  if (!ptz || !DroitCameraVoie(voies, sites, tuile, kDroitPtz)) return;
  const bool plus = EtatJoystick.SensZoom.load() != 0;
  if (voies.Verrou(tuile) != 0) return;
  if (plus) {
    voies[tuile].DemandeZoomPlus = 1;
  } else {
    voies[tuile].DemandeZoomMoins = 1;
  }
  voies.Libere(tuile);
}

}  // namespace

// octet is the byte offset of the wanted right inside TDroitCamera, accepted from 4 to 27, so the
// layout of that structure and the kDroit constants must change together. An anonymous connection
// passes before any check. Otherwise the first record for the channel's camera decides, and a user
// with no record for it is refused, as is a channel that cannot be locked.
bool DroitCameraVoie(TJeuVoies& voies, const TModeleSites& sites, int voie, int octet) {
  if (sites.ConnexionAnonyme != 0) return true;
  if (voie < 0 || voie >= kNbVoies || octet < 4 || octet >= 28) return false;
  if (voies.Verrou(voie) != 0) return false;
  const std::int32_t id = voies[voie].IdCamera;
  voies.Libere(voie);
  // This must precede the unsigned comparison below, where an id of -1 would become 4294967295.
  if (id < 0) return false;
  for (const TDroitCamera& d : sites.UtilisateurCourant.DroitsCameras) {
    if (d.IdCamera != static_cast<std::uint32_t>(id)) continue;
    return reinterpret_cast<const std::uint8_t*>(&d)[octet] != 0;
  }
  return false;
}

// Gives the size of the control where the tile is displayed. On -1, hauteur and largeur are left
// as they were, so the caller must test the result before using them.
std::int32_t TailleImageTuile(TJeuVoies& voies, const TModeleSites& sites, std::int32_t tuile,
                              std::int32_t& hauteur, std::int32_t& largeur) {
  if (!TuileValide(sites, tuile)) return -1;
  std::int32_t emplacement = tuile;
  if (voies.Verrou(tuile) == 0) {
    emplacement = voies[tuile].EmplacementAffichage;
    voies.Libere(tuile);
  }
  TImageTuile* image = ImageNommee(emplacement + 1);
  if (image == nullptr) return -1;
  hauteur = image->height();
  largeur = image->width();
  return 0;
}

void CommandeEnregistrement(TJeuVoies& voies, const TModeleSites& sites, std::int32_t tuile,
                            bool debut) {
  if (sites.ModeZones != 0 || !TuileValide(sites, tuile)) return;
  if (!DroitCameraVoie(voies, sites, tuile, kDroitEnregistrement)) return;
  // The two state fields are set to opposite values under a single lock, together with the
  // matching request, so no reader holding the lock sees a channel both recording by hand and cut.
  if (voies.Verrou(tuile) == 0) {
    TVoie& v = voies[tuile];
    if (debut) {
      v.EnregistrementManuel = 1;
      v.EnregistrementCoupe = 0;
      v.DemandeEnrOui = 1;
    } else {
      v.EnregistrementCoupe = 1;
      v.EnregistrementManuel = 0;
      v.DemandeEnrNon = 1;
    }
    voies.Libere(tuile);
  }
  Historique(voies, sites, "Commande d'enregistrement", tuile,
             debut ? "D\xE9"
                     "but"
                   : "Fin");
}

// Needs the recording right, not one of its own. The tile also becomes the selected one, so the
// next wheel zoom applies to it. The file name is the camera's name, cut to 30 characters,
// followed by the date and time.
void PhotoTuile(TJeuVoies& voies, const TModeleSites& sites, std::int32_t tuile) {
  if (!TuileValide(sites, tuile)) return;
  if (!DroitCameraVoie(voies, sites, tuile, kDroitEnregistrement)) return;
  SelectionTuile.TuileSelectionnee = tuile;
  const std::string camera = voies.NomCamera(tuile);
  const std::string nom = Format("%.30s %.40s.jpg", camera.c_str(),
                                 plat::dt::FormatPicture(plat::dt::Now()).c_str());
  EnregistrePhotoTuile(voies, tuile, nom);
  Historique(voies, sites, "Enregistrement Photo Monitoring", tuile, "");
}

// The right to define presets is settled first: from the session in zones mode, granted to an
// anonymous connection, otherwise looked up for the camera. Only the last case can refuse to open
// the window, when the movement right is lacking.
void OuvrePtz(TJeuVoies& voies, const TModeleSites& sites, std::int32_t tuile) {
  if (!TuileValide(sites, tuile)) return;
  if (sites.ModeZones != 0) {
    SelectionTuile.DroitDefinirPreset = Session.DroitPtzZones;
  } else if (sites.ConnexionAnonyme != 0) {
    SelectionTuile.DroitDefinirPreset = 1;
  } else {
    if (!DroitCameraVoie(voies, sites, tuile, kDroitPtz)) return;
    SelectionTuile.DroitDefinirPreset = DroitCameraVoie(voies, sites, tuile, kDroitPresets) ? 1 : 0;
  }
  // Stored before the message below, so that a window already open finds the new channel when it
  // is told of the change; no second window is opened.
  SelectionTuile.VoiePtz = tuile;
  if (SelectionTuile.FenetrePtzOuverte != 0) {
    plat::msg::BroadcastMessage(IdsMessages.OrvaleKp9WM_NEW_INDICE_PTZ, 0, 0);
    return;
  }
  SelectionTuile.FenetrePtzOuverte = 1;
  if (CommandesCourantes != nullptr) CommandesCourantes->Modules().OuvreFenetrePtz();
}

void TimerPtzTimer(TJeuVoies& voies, const TModeleSites& sites) {
  // A double click reaches Qt as release, double click, release. The first release starts
  // TimerPtz, the double click sets this flag and the second release restarts the timer; it then
  // fires once, clears the flag and moves nothing.
  if (SelectionTuile.AnnuleClicPtz != 0) {
    SelectionTuile.AnnuleClicPtz = 0;
    return;
  }
  const std::int32_t tuile = SelectionTuile.TuileSelectionnee;
  // Checked again because the mode or the layout may have changed during the timer's wait.
  if (Etat.ModeLive == 0 || !TuileValide(sites, tuile)) return;
  TImageTuile* image = ImageNommee(tuile + 1);
  if (image == nullptr) return;
  if (voies.Verrou(tuile) == 0) {
    TVoie& v = voies[tuile];
    // The click is in the control's pixels, so the control's size goes with it: (160, 120) means
    // the centre only if the control is 320 by 240.
    v.ZoneX = SelectionTuile.ClicTuile.x;
    v.ZoneY = SelectionTuile.ClicTuile.y;
    v.ZoneH = image->height();
    v.ZoneW = image->width();
    v.DemandePtz = 1;
    voies.Libere(tuile);
  }
  Historique(voies, sites, kEvenementPtz, tuile, kDeplacementManuel);
  // The clicked tile becomes the one the pan-tilt-zoom window drives.
  OuvrePtz(voies, sites, tuile);
}

void BasculeSonTuile(TJeuVoies& voies, const TModeleSites& sites, TVueTuiles& tuiles,
                     std::int32_t tuile, bool allume) {
  if (!TuileValide(sites, tuile)) return;
  tuiles.MontreElement(tuile, TElementTuile::Son, allume);
  tuiles.MontreElement(tuile, TElementTuile::NoSon, !allume);
  if (voies.Verrou(tuile) != 0) return;
  voies[tuile].SonActif = allume ? 1 : 0;
  voies.Libere(tuile);
}

// A notch that comes while TimerZoom runs updates the direction but sends no request, so a fast
// turn of the wheel gives at most one request per interval.
void MoletteZoom(TJeuVoies& voies, const TModeleSites& sites, bool haut) {
  EtatJoystick.SensZoom = haut ? 1 : 0;
  TCommandesCamera* c = CommandesCourantes;
  if (c != nullptr) {
    if (c->TimerZoom.isActive()) return;
    c->TimerZoom.start();
  }
  ZoomTuileCourante(voies, sites);
}

void TimerZoomTimer(TJeuVoies& voies, const TModeleSites& sites) {
  // The exchange reads and clears the joystick's request in one atomic step; a request set just
  // after it stays for the next time.
  if (EtatJoystick.ZoomJoystickDemande.exchange(0) != 0) ZoomTuileCourante(voies, sites);
}

// ---- The window's side ---------------------------------------------------------------------

TCommandesCamera::TCommandesCamera(QWidget& fenetre, TVueTuiles& tuiles,
                                   const TModulesFenetrePrincipale& modules,
                                   const TProprietaires& proprietaires)
    : QObject(&fenetre),
      fenetre_(fenetre),
      tuiles_(tuiles),
      modules_(modules),
      voies_(proprietaires.Voies),
      sites_(proprietaires.Sites) {
  // CommandesCamera(fenetre) finds the object by this name. If the two differed,
  // InstalleCommandesCamera would create a second one on the same window.
  setObjectName("CommandesCamera");
  TimerPtz.setObjectName("TimerPtz");
  TimerPtz.setSingleShot(true);
  TimerPtz.setInterval(proprietaires.Delais.DelaisCommandesCamera.ClicPtz);
  connect(&TimerPtz, &QTimer::timeout, this, [this] { TimerPtzTimer(voies_, sites_); });
  TimerZoom.setObjectName("TimerZoom");
  TimerZoom.setSingleShot(true);
  TimerZoom.setInterval(proprietaires.Delais.DelaisCommandesCamera.Zoom);
  connect(&TimerZoom, &QTimer::timeout, this, [this] { TimerZoomTimer(voies_, sites_); });
  for (TElementTuile e : {TElementTuile::Rec, TElementTuile::NoRec, TElementTuile::Photo,
                          TElementTuile::Ptz, TElementTuile::Image, TElementTuile::Son,
                          TElementTuile::NoSon}) {
    tuiles.SurveilleElement(e, this);
  }
  fenetre.installEventFilter(this);
}

void TCommandesCamera::ClicImage(std::int32_t tuile, std::int32_t x, std::int32_t y) {
  if (!TuileValide(sites_, tuile)) return;
  // The tile and click point are kept even if the camera cannot move, so that wheel zoom and the
  // timer work from the latest click. TimerPtz starts only for a movable camera the user may
  // drive.
  SelectionTuile.TuileSelectionnee = tuile;
  SelectionTuile.ClicTuile.x = x;
  SelectionTuile.ClicTuile.y = y;
  if (voies_.Verrou(tuile) != 0) return;
  const TVoie& v = voies_[tuile];
  const bool camera = v.IdCamera != -1 && v.NomCamera[0] != '\0' && v.PtzAutorise != 0;
  voies_.Libere(tuile);
  if (!camera || !DroitCameraVoie(voies_, sites_, tuile, kDroitPtz)) return;
  TimerPtz.start();
}

void TCommandesCamera::DoubleClicImage() {
  SelectionTuile.AnnuleClicPtz = 1;
}

bool TCommandesCamera::eventFilter(QObject* objet, QEvent* evenement) {
  if (evenement->type() == QEvent::Wheel && objet == &fenetre_) {
    const auto* molette = static_cast<QWheelEvent*>(evenement);
    // A purely horizontal turn has a zero vertical delta and is ignored; otherwise it would count
    // as zooming out.
    if (molette->angleDelta().y() != 0) MoletteZoom(voies_, sites_, molette->angleDelta().y() > 0);
    return false;
  }
  const QEvent::Type type = evenement->type();
  if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) {
    return QObject::eventFilter(objet, evenement);
  }
  const auto* souris = static_cast<QMouseEvent*>(evenement);
  // The type was tested above, so the event is known to be a mouse event before it is used as one.
  auto* w = qobject_cast<QWidget*>(objet);
  if (w == nullptr || souris->button() != Qt::LeftButton) return false;
  int t = -1;
  const TElementTuile element = tuiles_.ElementDe(w, t);
  if (element == TElementTuile::Aucun) return false;
  if (element == TElementTuile::Image) {
    if (type == QEvent::MouseButtonDblClick) {
      DoubleClicImage();
    } else if (w->rect().contains(souris->position().toPoint())) {
      ClicImage(t, souris->position().toPoint().x(), souris->position().toPoint().y());
    }
    return false;  // the tile's own handlers see the click too
  }
  // A button acts on a release inside its own area, so sliding off it before letting go cancels
  // the command.
  if (type != QEvent::MouseButtonRelease || !w->rect().contains(souris->position().toPoint()))
    return false;
  switch (element) {
    // These controls show the present state, not the action: Rec asks for the end of recording and
    // NoRec for its start.
    case TElementTuile::Rec:
      CommandeEnregistrement(voies_, sites_, t, false);
      return true;
    case TElementTuile::NoRec:
      CommandeEnregistrement(voies_, sites_, t, true);
      return true;
    case TElementTuile::Photo:
      PhotoTuile(voies_, sites_, t);
      return true;
    case TElementTuile::Ptz:
      OuvrePtz(voies_, sites_, t);
      return true;
    case TElementTuile::Son:
    case TElementTuile::NoSon:
      // Clicking NoSon turns the sound on and clicking Son turns it off; BasculeSonTuile then
      // swaps the two controls.
      BasculeSonTuile(voies_, sites_, tuiles_, t, element == TElementTuile::NoSon);
      return true;
    default:
      return false;
  }
}

// The window owns this object as its Qt parent. The shared pointer is cleared only if no later
// installation has replaced it.
TCommandesCamera::~TCommandesCamera() {
  if (CommandesCourantes == this) CommandesCourantes = nullptr;
}

TCommandesCamera* CommandesCamera(QObject& fenetre) {
  return fenetre.findChild<TCommandesCamera*>("CommandesCamera", Qt::FindDirectChildrenOnly);
}

TCommandesCamera* InstalleCommandesCamera(const TProprietaires& proprietaires, QWidget& fenetre,
                                          TVueTuiles& tuiles,
                                          const TModulesFenetrePrincipale& modules) {
  // A window that already has its commands keeps them, and the modules and tiles passed this time
  // are then not used. Either way the object becomes the current one.
  TCommandesCamera* c = CommandesCamera(fenetre);
  if (c == nullptr) c = new TCommandesCamera(fenetre, tuiles, modules, proprietaires);
  CommandesCourantes = c;
  return c;
}

TCommandesCamera* CommandesCamera() {
  return CommandesCourantes;
}

// Gives null before installation and after the commands are destroyed, so callers have to test it.
QWidget* FenetreCommandes() {
  return CommandesCourantes != nullptr ? &CommandesCourantes->Fenetre() : nullptr;
}
