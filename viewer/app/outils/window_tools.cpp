/*
 * Gives the main window its tool commands: the tile menu, the shortcut actions, two one-shot
 * timers and the handlers behind them. InstalleOutilsFenetre makes a helper object owned by the
 * window, runs the installers of the neighbouring modules, then builds both menus, whose triggers
 * call the handlers here. The handlers open documents or start programs through plat::process; the
 * two system commands first check the user's rights and write a history entry. TimerPhotoTimer
 * instead works on the shared channel set, one channel lock at a time.
 */
#include "viewer/app/outils/window_tools.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <cstring>

#include "platform/paths/paths.h"
#include "platform/process/started.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/history.h"
#include "viewer/app/alarmes/selection_arbre.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/main_window_look.h"
#include "viewer/app/outils/multi_vue.h"
#include "viewer/app/outils/screen_files.h"
#include "viewer/app/outils/tile_interaction.h"
#include "viewer/app/outils/tile_snapshot.h"
#include "viewer/app/outils/view_options.h"
#include "viewer/app/outils/zoom_live.h"
#include "viewer/app/session/session.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/proprietaires.h"

using plat::paths::Local;
using plat::text::Format;

namespace {

constexpr const char* kCaption = "Enregistreur Vid\xE9o";

// Tested when a command is triggered, not when the menus are built, so a change of user or mode
// counts at once without rebuilding the actions.
bool OutilsSystemeAutorises(const TModeleSites& sites) {
  return sites.ModeZones == 0 && sites.ConnexionAnonyme == 0 && Etat.UtilisateurConnecte != 0 &&
         sites.UtilisateurCourant.Administrer != 0;
}

QAction* Action(QWidget* porteur, const char* nom, const char* texte) {
  auto* a = new QAction(plat::text::ToQString(texte), porteur);
  a->setObjectName(nom);
  return a;
}

// The window's part: the pointer on the camera-count label, the timers of the tools.
class TOutilsFenetre;
// Set by the helper's constructor and cleared by its destructor; InstalleOutilsFenetre compares
// its window to detect a repeated call.
TOutilsFenetre* OutilsCourants = nullptr;

class TOutilsFenetre : public QObject {
 public:
  explicit TOutilsFenetre(TLecteurPrincipale& f) : QObject(&f), fenetre_(f) {
    setObjectName("OutilsFenetre");
    OutilsCourants = this;
    TimerPhoto.setObjectName("TimerPhoto");
    TimerPhoto.setSingleShot(true);
    // Restarting a pending QTimer begins its delay again, so a burst of starts gives one tick, 250
    // ms after the last.
    TimerPhoto.setInterval(250);
    QObject::connect(&TimerPhoto, &QTimer::timeout, this, [this] { TimerPhotoTimer(fenetre_); });
    TimerBulle.setObjectName("TimerBulle");
    TimerBulle.setSingleShot(true);
    TimerBulle.setInterval(5000);
    QObject::connect(&TimerBulle, &QTimer::timeout, this, [this] {
      // Looked up by name at each timeout, so the tick does nothing when the window has no such
      // label.
      if (auto* bulle = fenetre_.findChild<QLabel*>("Bulle")) bulle->hide();
    });
    f.SurveilleLibelleVersion(this);
  }
  ~TOutilsFenetre() override {
    // A helper made later for another window would have replaced the pointer, which must then stay
    // as it is.
    if (OutilsCourants == this) OutilsCourants = nullptr;
  }
  TLecteurPrincipale& Fenetre() { return fenetre_; }
  QTimer TimerPhoto;
  QTimer TimerBulle;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event type is tested before the cast, since only a mouse event may be read as
    // QMouseEvent. The base call then returns false, so the label still receives the event.
    if (event->type() == QEvent::MouseButtonRelease && fenetre_.EstLibelleVersion(watched)) {
      LabelInfoNbCamMouseUp(fenetre_, static_cast<int>(static_cast<QMouseEvent*>(event)->button()));
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TLecteurPrincipale& fenetre_;
};

void ConstruitMenus(TLecteurPrincipale& f) {
  TVueTuiles& tuiles = f;
  tuiles.LibelleChoixCamera("Choix d'une cam\xE9ra");
  QAction* photo = tuiles.AjouteEntreeMenuTuile("MenuPhoto", "Photo", false);
  // The literal is cut after \xE9 because a hex escape takes in every hex digit that follows: the
  // c of "cran" would become part of the escape.
  QAction* plein = tuiles.AjouteEntreeMenuTuile("MenuPleinEcran", "Plein \xE9" "cran", true);
  plein->setCheckable(true);
  QAction* zoom = tuiles.AjouteEntreeMenuTuile("MenuZoom", "Zoom", false);
  zoom->setCheckable(true);
  QAction* clavier = tuiles.AjouteEntreeMenuTuile("Claviervirtuel1", "Clavier virtuel", true);
  // Qt menus draw the text after a tab in the shortcut column without binding a key. The working
  // F1 belongs to Aide2 below; a second action bound to it would make the key ambiguous.
  QAction* aide = tuiles.AjouteEntreeMenuTuile("Aide1", "Aide\tF1", false);
  // The selection is read at trigger time, so the photo is of the tile selected then.
  QObject::connect(photo, &QAction::triggered, &f, [&f] { EnregistrePhotoLive(f, SelectionTuile.TuileSelectionnee); });
  QObject::connect(plein, &QAction::triggered, &f, [&f] { MenuPleinEcranClick(f); });
  QObject::connect(zoom, &QAction::triggered, &f, [&f] { MenuZoomClick(f); });
  QObject::connect(clavier, &QAction::triggered, &f, [&f] { Claviervirtuel1Click(f); });
  QObject::connect(aide, &QAction::triggered, &f, [&f] { Aide1Click(f); });

  // The hidden menu: its items live on the window, so that their shortcuts work while no menu
  // is shown.
  auto* cache = new QMenu(&f);
  cache->setObjectName("PopupMenu1");
  struct Item {
    const char* nom;
    const char* texte;
    QKeySequence raccourci;
    void (*action)(TLecteurPrincipale&);
  };
  const Item items[] = {
      {"askManager1", "TaskManager", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11), askManager1Click},
      {"Explorer1", "Explorer", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), Explorer1Click},
      {"Relooking1", "Modification de l'aspect du redirorurazur",
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F1), Relooking1Click},
      {"Claviervirtuel2", "Clavier virtuel", QKeySequence(), Claviervirtuel1Click},
      {"Aide2", "Aide", QKeySequence(Qt::Key_F1), Aide1Click},
  };
  for (const Item& i : items) {
    QAction* a = Action(&f, i.nom, i.texte);
    // An empty sequence, as for Claviervirtuel2, binds no key.
    a->setShortcut(i.raccourci);
    // Hidden through its menu, which never shows: a hidden action's shortcut would not work.
    a->setShortcutContext(Qt::WindowShortcut);
    cache->addAction(a);
    f.addAction(a);
    // The table and i are gone when the action triggers, so the lambda keeps its own copy of the
    // function pointer.
    auto action = i.action;
    QObject::connect(a, &QAction::triggered, &f, [&f, action] { action(f); });
  }
}

}  // namespace

void askManager1Click(TLecteurPrincipale& f) {
  const TModeleSites& sites = f.Proprietaires().Sites;
  if (!OutilsSystemeAutorises(sites)) return;
  // Written before the launch, so the use is recorded even when the program cannot start.
  EcritHistorique(
      "Utilisation du gestionnaire de t\xE2"
      "ches",
      'V', NomUtilisateurCourant(sites).c_str(), 0, "", "");
  // No policy of this system keeps the task manager closed: the marker file of the data
  // folder has nothing to lift here.
  plat::process::StartReported({"taskmgr.exe"}, kCaption);
}

void Explorer1Click(TLecteurPrincipale& f) {
  const TModeleSites& sites = f.Proprietaires().Sites;
  if (!OutilsSystemeAutorises(sites)) return;
  EcritHistorique("Utilisation de l'explorateur", 'V', NomUtilisateurCourant(sites).c_str(), 0, "",
                  "");
  plat::process::OpenReported(Local(Dossiers.RepExe), kCaption);
}

void Aide1Click(TLecteurPrincipale&) {
  // The format puts no separator before "Documents", so RepExe has to end with its own.
  plat::process::OpenReported(
      Local(Format("%.200sDocuments\\kp9_redirorurazur.pdf", Dossiers.RepExe.c_str())), kCaption);
}

void Claviervirtuel1Click(TLecteurPrincipale&) {
  plat::process::StartReported({"./clavier.bat"}, kCaption);
}

void LabelInfoNbCamMouseUp(TLecteurPrincipale&, int bouton) {
  if (bouton != Qt::RightButton) return;
  std::string programme = Dossiers.RepExe;
  // The format below adds a separator, so one trailing slash is dropped: "app/" and "app" both
  // give "app\Documents\kp9_evolutions.txt" as the text handed to Local.
  if (!programme.empty() && programme.back() == '/') programme.pop_back();
  plat::process::OpenReported(
      Local(Format("%.200s\\Documents\\kp9_evolutions.txt", programme.c_str())), kCaption);
}

void CbToujoursVisibleClick(TLecteurPrincipale& f) {
  const bool dessus = f.Option(TOptionVue::ToujoursVisible);
  // Read before the flag changes: afterwards it would be false, and a window in use would stay
  // hidden.
  const bool visible = f.isVisible();
  f.setWindowFlag(Qt::WindowStaysOnTopHint, dessus);
  // Changing a window's flags hides it.
  if (visible) f.show();
}

void TimerPhotoTimer(TLecteurPrincipale& f) {
  // Cancels a pending tick, so a direct call is not followed by a second run.
  if (OutilsCourants != nullptr && &OutilsCourants->Fenetre() == &f) OutilsCourants->TimerPhoto.stop();
  const TProprietaires& p = f.Proprietaires();
  if (p.Lecture.LectureEnCours != 0) return;
  // For each camera of the site list, the search stops at the first tile that carries its name;
  // that channel gets the camera's recording root and the still-picture requests.
  for (int c = 0; c < p.Sites.NbCamerasSites && c < kNbMaxCamerasSites; ++c) {
    const TCameraSite& camera = p.Sites.CamerasSites[c];
    for (int t = 0; t < kNbTuilesMax; ++t) {
      bool trouve = false;
      // A non-zero result means the lock was not obtained: the tile is passed over without Libere,
      // and the search goes on with the next one.
      if (p.Voies.Verrou(t) != 0) continue;
      TVoie& v = p.Voies[t];
      // At most 20 characters count, so two names that differ only after the twentieth are taken
      // as the same camera.
      if (std::strncmp(v.NomCamera, camera.Nom, 20) == 0) {
        // strnlen bounds the read to 200 bytes, so a root that fills them needs no terminator.
        CopieTexte(v.RacineEnregistrement,
                   std::string_view(camera.RacineEnregistrement,
                                    strnlen(camera.RacineEnregistrement, 200)));
        v.DemandeImageFixe = 1;
        v.AfficheImageFixe = 1;
        trouve = true;
      }
      // Released before the test on trouve, so leaving the loop on a match does not keep the
      // channel locked.
      p.Voies.Libere(t);
      if (trouve) break;
    }
  }
}

void InstalleOutilsFenetre(TLecteurPrincipale& f) {
  // A second call for the same window would add the menu entries and connections twice.
  if (OutilsCourants != nullptr && &OutilsCourants->Fenetre() == &f) return;
  // The pointer need not be kept: the constructor records the object in OutilsCourants, and the
  // window, as its parent, deletes it.
  new TOutilsFenetre(f);
  InstalleTuilesFenetre(f);
  InstalleOptionsVue(f);
  InstalleFichiersEcran(f);
  ConstruitMenus(f);
  f.QuandOptionCliquee(TOptionVue::ToujoursVisible, &f, [&f](bool) { CbToujoursVisibleClick(f); });
}

void InstalleOutilsViewer(const TProprietaires& p) {
  InstalleZoomLive(p);
}
