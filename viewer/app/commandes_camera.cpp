/*
 * Turns the operator's clicks, wheel notches and joystick zoom requests into demands written in a
 * tile's channel record. The event filter of TCommandesCamera finds the tile and the control, then
 * calls the matching function, which checks the tile and, where one applies, the user's right. A
 * click on a picture is first held back by TimerPtz so that a double click can cancel it.
 * SelectionTuile carries the selected tile and the click between these steps, and records are
 * reached only between a VerrouVoie that returned 0 and LibereVoie. InstalleCommandesCamera must
 * have run before pictures can be found, as it sets FenetreCourante.
 */
#include "viewer/app/commandes_camera.h"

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
#include "settings/common/folders.h"
#include "settings/common/history.h"
#include "viewer/app/lecteur_principale.h"
#include "viewer/app/session.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/tile_picture.h"

using plat::text::Format;

TSelectionTuile SelectionTuile;
// These references are other names for fields of SelectionTuile, not copies: writing TuileCourante
// changes TuileSelectionnee. They must stay below the object they refer to.
std::int32_t& TuileCourante = SelectionTuile.TuileSelectionnee;
std::int32_t& TuilePtz = SelectionTuile.VoiePtz;
std::uint8_t& DroitPresets = SelectionTuile.DroitDefinirPreset;
// 1 zooms in and 0 zooms out. It only gives the direction; ZoomJoystickDemande is what asks
// TimerZoomTimer for a zoom.
std::atomic<std::int32_t> SensZoom{0};
std::atomic<std::uint8_t> ZoomJoystickDemande{0};

TDelaisCommandesCamera DelaisCommandesCamera;

namespace {

constexpr const char* kEvenementPtz = "Commande PTZ";
constexpr const char* kDeplacementManuel =
    "D\xE9"
    "placement manuel";
constexpr std::uint8_t kGenreCamera = 1;

// Null until InstalleCommandesCamera has run, so its users test it first.
TLecteurPrincipale* FenetreCourante = nullptr;

bool TuileValide(std::int32_t tuile) {
  // The tile must be within both the current number of tiles and the fixed size of the control
  // arrays.
  return tuile >= 0 && tuile < NbTuiles && tuile < kNbTuilesMax;
}

void Historique(const char* evenement, std::int32_t voie, const char* detail) {
  // NomCameraVoie takes the channel lock itself, so the callers here release theirs before
  // logging.
  const std::string camera = NomCameraVoie(voie);
  EcritHistorique(evenement, 'V', NomUtilisateurCourant().c_str(), kGenreCamera, camera.c_str(),
                  detail);
}

// Numbers start at 1: number 1 is Image[0], and number 0, which comes from a display position of
// -1, gives null.
TImageTuile* ImageNommee(int numero) {
  TLecteurPrincipale* f = FenetreCourante;
  if (f == nullptr || numero < 1 || numero > kNbTuilesMax) return nullptr;
  return static_cast<TImageTuile*>(f->Image[numero - 1]);
}

// The picture control's picture as a JPEG under the default name, in the fixed export folder
// or else the program folder; said to the operator once written.
void EnregistrePhotoTuile(std::int32_t tuile, const std::string& nom) {
  // A tile may be displayed at another position than its own number. The tile number serves when
  // the record cannot be locked or holds a negative position.
  std::int32_t emplacement = tuile;
  if (VerrouVoie(tuile) == 0) {
    if (Voies[tuile].EmplacementAffichage >= 0) emplacement = Voies[tuile].EmplacementAffichage;
    LibereVoie(tuile);
  }
  QImage photo;
  if (ModeDirectX != 0) {
    // The accelerated display: the tile's control as the operator sees it.
    TLecteurPrincipale* f = FenetreCourante;
    if (f == nullptr || !f->Modules().PhotoDirectX) return;
    photo = f->Modules().PhotoDirectX(emplacement);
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
  // The output buffer has the size of the bitmap, so a JPEG reported as longer is refused;
  // otherwise the buffer is cut to the real length before writing.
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
  std::string dossier = RepExe;
  while (!dossier.empty() && dossier.back() == '/') dossier.pop_back();
  // The forced folder replaces the program folder. strnlen bounds the read in case the text fills
  // the whole field without a terminator.
  if (Etat.ExportForce != 0)
    dossier.assign(Etat.RepExportForce, strnlen(Etat.RepExportForce, sizeof Etat.RepExportForce));
  const std::string chemin =
      plat::paths::Local(Format("%.200s\\%.100s", dossier.c_str(), nom.c_str()));
  std::FILE* fichier = std::fopen(chemin.c_str(), "wb");
  if (fichier == nullptr) return;
  const bool ecrit = std::fwrite(jpeg.data(), 1, jpeg.size(), fichier) == jpeg.size();
  // Buffered bytes may fail to reach the disk until the file is closed, so the result of fclose
  // counts too before the operator is told of success.
  if (std::fclose(fichier) != 0 || !ecrit) return;
  plat::dialogs::ShowMessage("La photo est enregistr\xE9"
                             "e",
                             "Enregistreur Vid\xE9o", plat::dialogs::MB_OK);
}

// Zoom of the current tile, with the checks of a wheel notch or a joystick request.
void ZoomTuileCourante() {
  const std::int32_t tuile = TuileCourante;
  if (!TuileValide(tuile) || ImageNommee(tuile + 1) == nullptr) return;
  if (VerrouVoie(tuile) != 0) return;
  const bool ptz = Voies[tuile].PtzAutorise != 0;
  // Released here because DroitCameraVoie locks the same record to read its camera; the lock is
  // taken again below to store the demand.
  LibereVoie(tuile);
  if (!ptz || !DroitCameraVoie(tuile, kDroitPtz)) return;
  const bool plus = SensZoom.load() != 0;
  if (VerrouVoie(tuile) != 0) return;
  if (plus) {
    Voies[tuile].DemandeZoomPlus = 1;
  } else {
    Voies[tuile].DemandeZoomMoins = 1;
  }
  LibereVoie(tuile);
}

}  // namespace

// The right is chosen by its byte offset inside the user's TDroitCamera entry, from 4 to 27. An
// anonymous connection has every right, before any check of the arguments. Otherwise a failed
// lock, a channel without a camera or a camera missing from the user's list all mean no.
bool DroitCameraVoie(int voie, int octet) {
  if (ConnexionAnonyme != 0) return true;
  if (voie < 0 || voie >= kNbVoies || octet < 4 || octet >= 28) return false;
  if (VerrouVoie(voie) != 0) return false;
  const std::int32_t id = Voies[voie].IdCamera;
  LibereVoie(voie);
  // Tested before the conversion to unsigned, where -1 would become 4294967295 and be compared as
  // an identifier.
  if (id < 0) return false;
  for (const TDroitCamera& d : UtilisateurCourant.DroitsCameras) {
    if (d.IdCamera != static_cast<std::uint32_t>(id)) continue;
    return reinterpret_cast<const std::uint8_t*>(&d)[octet] != 0;
  }
  return false;
}

std::string NomCameraVoie(int voie) {
  if (voie < 0 || voie >= kNbVoies || VerrouVoie(voie) != 0) return {};
  // At most 20 characters are copied, as the field may have no terminator. The copy is made under
  // the lock and outlives it; a bad channel or a failed lock gives an empty name.
  std::string nom(Voies[voie].NomCamera, strnlen(Voies[voie].NomCamera, 20));
  LibereVoie(voie);
  return nom;
}

// Returns 0 with both sizes filled, or -1 with them untouched. A display position of -1 becomes
// picture number 0, which ImageNommee refuses.
std::int32_t TailleImageTuile(std::int32_t tuile, std::int32_t& hauteur, std::int32_t& largeur) {
  if (!TuileValide(tuile)) return -1;
  std::int32_t emplacement = tuile;
  if (VerrouVoie(tuile) == 0) {
    emplacement = Voies[tuile].EmplacementAffichage;
    LibereVoie(tuile);
  }
  TImageTuile* image = ImageNommee(emplacement + 1);
  if (image == nullptr) return -1;
  hauteur = image->height();
  largeur = image->width();
  return 0;
}

void CommandeEnregistrement(std::int32_t tuile, bool debut) {
  if (ModeZones != 0 || !TuileValide(tuile)) return;
  if (!DroitCameraVoie(tuile, kDroitEnregistrement)) return;
  if (VerrouVoie(tuile) == 0) {
    // The manual and cut flags are set as opposites under one lock, together with the demand, so a
    // reader holding the lock does not see a half-made change.
    TVoie& v = Voies[tuile];
    if (debut) {
      v.EnregistrementManuel = 1;
      v.EnregistrementCoupe = 0;
      v.DemandeEnrOui = 1;
    } else {
      v.EnregistrementCoupe = 1;
      v.EnregistrementManuel = 0;
      v.DemandeEnrNon = 1;
    }
    LibereVoie(tuile);
  }
  Historique("Commande d'enregistrement", tuile,
             debut ? "D\xE9"
                     "but"
                   : "Fin");
}

void PhotoTuile(std::int32_t tuile) {
  if (!TuileValide(tuile)) return;
  if (!DroitCameraVoie(tuile, kDroitEnregistrement)) return;
  TuileCourante = tuile;
  const std::string camera = NomCameraVoie(tuile);
  const std::string nom = Format("%.30s %.40s.jpg", camera.c_str(),
                                 plat::dt::FormatPicture(plat::dt::Now()).c_str());
  EnregistrePhotoTuile(tuile, nom);
  Historique("Enregistrement Photo Monitoring", tuile, "");
}

void OuvrePtz(std::int32_t tuile) {
  if (!TuileValide(tuile)) return;
  // Three sources for the right to store presets: the zones mode has its own setting, an anonymous
  // user has it, and a named user needs the pan-tilt-zoom right to go on at all, then the preset
  // right to store.
  if (ModeZones != 0) {
    DroitPresets = DroitPtzZones;
  } else if (ConnexionAnonyme != 0) {
    DroitPresets = 1;
  } else {
    if (!DroitCameraVoie(tuile, kDroitPtz)) return;
    DroitPresets = DroitCameraVoie(tuile, kDroitPresets) ? 1 : 0;
  }
  // Set before the window is opened or told of the change, because it reads its tile from there.
  TuilePtz = tuile;
  if (SelectionTuile.FenetrePtzOuverte != 0) {
    plat::msg::BroadcastMessage(OrvaleKp9WM_NEW_INDICE_PTZ, 0, 0);
    return;
  }
  SelectionTuile.FenetrePtzOuverte = 1;
  if (FenetreCourante != nullptr) FenetreCourante->Modules().OuvreFenetrePtz();
}

void TimerPtzTimer() {
  // A double click came after the click that started the timer: this run uses up the cancellation
  // and sends nothing.
  if (SelectionTuile.AnnuleClicPtz != 0) {
    SelectionTuile.AnnuleClicPtz = 0;
    return;
  }
  const std::int32_t tuile = TuileCourante;
  if (Etat.ModeLive == 0 || !TuileValide(tuile)) return;
  TImageTuile* image = ImageNommee(tuile + 1);
  if (image == nullptr) return;
  if (VerrouVoie(tuile) == 0) {
    TVoie& v = Voies[tuile];
    // The click is in pixels of the picture control, so the control's size goes with it to give
    // the position its scale.
    v.ZoneX = SelectionTuile.ClicTuile.x;
    v.ZoneY = SelectionTuile.ClicTuile.y;
    v.ZoneH = image->height();
    v.ZoneW = image->width();
    v.DemandePtz = 1;
    LibereVoie(tuile);
  }
  Historique(kEvenementPtz, tuile, kDeplacementManuel);
  // The clicked tile becomes the one the pan-tilt-zoom window drives.
  OuvrePtz(tuile);
}

void BasculeSonTuile(TLecteurPrincipale& fenetre, std::int32_t tuile, bool allume) {
  if (!TuileValide(tuile)) return;
  fenetre.Son[tuile]->setVisible(allume);
  fenetre.NoSon[tuile]->setVisible(!allume);
  if (VerrouVoie(tuile) != 0) return;
  Voies[tuile].SonActif = allume ? 1 : 0;
  LibereVoie(tuile);
}

void MoletteZoom(bool haut) {
  SensZoom = haut ? 1 : 0;
  TCommandesCamera* c = FenetreCourante != nullptr ? CommandesCamera(*FenetreCourante) : nullptr;
  if (c != nullptr) {
    // The first notch zooms at once and starts the timer; until it runs out, further notches
    // change only the direction. This keeps a fast wheel from flooding the channel with demands.
    if (c->TimerZoom.isActive()) return;
    c->TimerZoom.start();
  }
  ZoomTuileCourante();
}

void TimerZoomTimer() {
  // The wheel starts the same timer but has already zoomed, so only a joystick request acts here.
  // The exchange clears the request as it is read, so each one is served once.
  if (ZoomJoystickDemande.exchange(0) != 0) ZoomTuileCourante();
}

// ---- The window's side ---------------------------------------------------------------------

TCommandesCamera::TCommandesCamera(TLecteurPrincipale& fenetre)
    : QObject(&fenetre), fenetre_(fenetre) {
  // CommandesCamera finds the object by this name, so both must change together.
  setObjectName("CommandesCamera");
  TimerPtz.setObjectName("TimerPtz");
  TimerPtz.setSingleShot(true);
  TimerPtz.setInterval(DelaisCommandesCamera.ClicPtz);
  connect(&TimerPtz, &QTimer::timeout, this, [] { TimerPtzTimer(); });
  TimerZoom.setObjectName("TimerZoom");
  TimerZoom.setSingleShot(true);
  TimerZoom.setInterval(DelaisCommandesCamera.Zoom);
  connect(&TimerZoom, &QTimer::timeout, this, [] { TimerZoomTimer(); });
  for (int t = 0; t < kNbTuilesMax; ++t) {
    for (QWidget* w : {static_cast<QWidget*>(fenetre.Rec[t]), static_cast<QWidget*>(fenetre.NoRec[t]),
                       static_cast<QWidget*>(fenetre.Photo[t]), static_cast<QWidget*>(fenetre.P[t]),
                       static_cast<QWidget*>(fenetre.Image[t]), static_cast<QWidget*>(fenetre.Son[t]),
                       static_cast<QWidget*>(fenetre.NoSon[t])}) {
      // The events of the controls pass through this one filter, which recognises them by
      // comparing pointers; a null control is skipped.
      if (w != nullptr) w->installEventFilter(this);
    }
  }
  fenetre.installEventFilter(this);
}

// Stores the tile and the position, but leaves the command to TimerPtzTimer. In a double click the
// second release comes here too and restarts the single-shot timer, so the two clicks end in one
// timeout, which the cancel flag stops.
void TCommandesCamera::ClicImage(std::int32_t tuile, std::int32_t x, std::int32_t y) {
  if (!TuileValide(tuile)) return;
  TuileCourante = tuile;
  SelectionTuile.ClicTuile.x = x;
  SelectionTuile.ClicTuile.y = y;
  if (VerrouVoie(tuile) != 0) return;
  const TVoie& v = Voies[tuile];
  const bool camera = v.IdCamera != -1 && v.NomCamera[0] != '\0' && v.PtzAutorise != 0;
  LibereVoie(tuile);
  if (!camera || !DroitCameraVoie(tuile, kDroitPtz)) return;
  TimerPtz.start();
}

void TCommandesCamera::DoubleClicImage() {
  SelectionTuile.AnnuleClicPtz = 1;
}

bool TCommandesCamera::eventFilter(QObject* objet, QEvent* evenement) {
  // Counted only at the window itself: a notch that passes through a filtered tile on its way up
  // would otherwise count twice.
  if (evenement->type() == QEvent::Wheel && objet == &fenetre_) {
    const auto* molette = static_cast<QWheelEvent*>(evenement);
    if (molette->angleDelta().y() != 0) MoletteZoom(molette->angleDelta().y() > 0);
    return false;
  }
  const QEvent::Type type = evenement->type();
  if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) {
    return QObject::eventFilter(objet, evenement);
  }
  const auto* souris = static_cast<QMouseEvent*>(evenement);
  auto* w = qobject_cast<QWidget*>(objet);
  if (w == nullptr || souris->button() != Qt::LeftButton) return false;
  for (int t = 0; t < kNbTuilesMax; ++t) {
    if (w == fenetre_.Image[t]) {
      if (type == QEvent::MouseButtonDblClick) {
        DoubleClicImage();
      } else if (w->rect().contains(souris->position().toPoint())) {
        ClicImage(t, souris->position().toPoint().x(), souris->position().toPoint().y());
      }
      return false;  // the tile's own handlers see the click too
    }
    if (type != QEvent::MouseButtonRelease || !w->rect().contains(souris->position().toPoint()))
      continue;
    // Each icon shows the present state and a click asks for the opposite: Rec stops the recording
    // and NoRec starts it. Returning true keeps the event from the control.
    if (w == fenetre_.Rec[t]) {
      CommandeEnregistrement(t, false);
      return true;
    }
    if (w == fenetre_.NoRec[t]) {
      CommandeEnregistrement(t, true);
      return true;
    }
    if (w == fenetre_.Photo[t]) {
      PhotoTuile(t);
      return true;
    }
    if (w == fenetre_.P[t]) {
      OuvrePtz(t);
      return true;
    }
    if (w == fenetre_.Son[t] || w == fenetre_.NoSon[t]) {
      // A click on the muted icon turns the sound on, and a click on the other turns it off.
      BasculeSonTuile(fenetre_, t, w == fenetre_.NoSon[t]);
      return true;
    }
  }
  return false;
}

TCommandesCamera* CommandesCamera(TLecteurPrincipale& fenetre) {
  return fenetre.findChild<TCommandesCamera*>("CommandesCamera", Qt::FindDirectChildrenOnly);
}


TCommandesCamera* InstalleCommandesCamera(TLecteurPrincipale& fenetre) {
  TCommandesCamera* c = CommandesCamera(fenetre);
  // An existing object is reused, since a second one would install a second filter and handle each
  // click twice. The window, as parent, deletes it.
  if (c == nullptr) c = new TCommandesCamera(fenetre);
  FenetreCourante = &fenetre;
  return c;
}

TLecteurPrincipale* FenetreCommandes() {
  return FenetreCourante;
}
