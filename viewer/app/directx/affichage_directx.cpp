/*
 * Builds and drives the display controls of the tiles and of the zoom window.
 * ConstruitGraphesDirectX comes first: it fills ControlesDirectX, raises GrapheTuile where a graph
 * could be created, connects the graphs for one start codec and leaves the tile controls hidden.
 * ReconnecteGrapheDirectX then rebuilds a tile's graph for its camera's codec and brings the
 * control up or puts it away. The other routines rely on that state: GrapheTuile tells that a
 * graph exists, the control's Tag that the tile is using it, and Etat.CodecGrapheTuile the codec
 * last connected, which the zoom window copies.
 */
#include "viewer/app/directx/affichage_directx.h"

#include <QImage>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <fstream>

#include "outside/filtres_video/filtres_video.h"
#include "platform/com/registry.h"
#include "platform/dialogs/messagebox.h"
#include "platform/dshow/graph.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "platform/videorender/video_renderer.h"
#include "platform/videorender/video_surface.h"
#include "pushfilter/push_interface.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/rotating_log.h"
#include "viewer/app/alarmes/depot_tuile.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/app/outils/tile_interaction.h"
#include "viewer/app/outils/zoom_live.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/live/liaison_directx.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"
#include "viewer/live/qs_directx2.h"
#include "viewer/live/th_decode_client_dx.h"
#include "viewer/live/tile_picture.h"
#include "viewer/live/tile_set.h"

namespace dlg = plat::dialogs;

using plat::text::Format;

namespace {

constexpr const char* kCaption = "Enregistreur Vid\xE9o";

void Log(const std::string& texte) {
  EcritLogRedirorurazur(texte, 0);
}

// False as long as there is no main window, so a graph switched on that early gets AspectRatio(1).
bool Ajuster() {
  return LecteurPrincipale != nullptr &&
         static_cast<const TVueOptions&>(*LecteurPrincipale).Option(TOptionVue::Ajuster);
}

// The classes the graphs are built from: the push sources and decoders of the installation.
bool FiltresEnregistres() {
  // One missing class is enough for a no, since the codec a tile will need is not known at this
  // point.
  for (const auto& clsid : {CLSID_Push264, CLSID_PushMPG4, CLSID_PushMJPG, CLSID_DecoderH264,
                            CLSID_DecoderMPG4}) {
    if (!plat::com::FindClass(clsid)) return false;
  }
  return true;
}

// The control covers the tile's picture: the mouse over it acts as over the picture.
void BrancheSourisControle(TQSDirectX2* c, int t) {
  // The handlers read LecteurPrincipale again at the time of the event, so a control that outlives
  // the window, or exists before it, ignores the mouse. Tile numbers differ between the calls: for
  // the first tile, AppuiTuile, RelacheTuile, CliqueTuile and BasculeUneCamera get 0, while
  // DeplaceSourisTuile gets 1.
  c->OnMouseDown = [t](Qt::MouseButton bouton, QPoint) {
    if (LecteurPrincipale != nullptr) AppuiTuile(*LecteurPrincipale, static_cast<int>(bouton), t);
  };
  c->OnMouseMove = [t](Qt::KeyboardModifiers, QPoint p) {
    if (LecteurPrincipale != nullptr) DeplaceSourisTuile(*LecteurPrincipale, t + 1, p.x(), p.y());
  };
  c->OnMouseUp = [t](Qt::MouseButton bouton, QPoint) {
    if (LecteurPrincipale != nullptr && bouton == Qt::LeftButton)
      RelacheTuile(*LecteurPrincipale, t);
  };
  c->OnClick = [t] {
    if (LecteurPrincipale != nullptr) CliqueTuile(*LecteurPrincipale, t);
  };
  c->OnDblClick = [t] {
    if (LecteurPrincipale != nullptr) BasculeUneCamera(*LecteurPrincipale, t);
  };
  c->setContextMenuPolicy(Qt::CustomContextMenu);
  // The control is also the context object of the connection, so Qt drops the connection with it
  // and c cannot dangle in the lambda.
  QObject::connect(c, &QWidget::customContextMenuRequested, c, [c](const QPoint& p) {
    if (LecteurPrincipale != nullptr) LecteurPrincipale->OuvreMenuTuile(c->mapToGlobal(p));
  });
}

// The zoom window's graph is rebuilt for the codec of the tile it follows (its start codec
// is only the last active camera's), so that it shows every camera.
void AccordeZoomDirectX(TTuiles& tuiles, int tuile) {
  // Here tuile counts from 1, with 0 or less for no tile, hence the tuile - 1 below: tile 3 reads
  // CodecGrapheTuile[2].
  TQSDirectX2* zoom = tuiles.ControleZoomDirectX.load();
  if (zoom == nullptr || !zoom->HasGraph() || tuile < 1 || tuile > kNbTuilesMax) return;
  const std::int32_t genre = Etat.CodecGrapheTuile[tuile - 1];
  // A graph already running with the right codec is left alone, because this runs at each zoom
  // change and a rebuild would interrupt the picture. A stopped graph is rebuilt even when its
  // codec matches.
  if (genre < 0 || (zoom->Running() && zoom->Codec() == CodecDirectX(genre))) return;
  zoom->Stop();
  if (!zoom->ConstruitGraph(CodecDirectX(genre))) {
    Log("DX :ECHEC Connexion Zoom ");
    return;
  }
  zoom->Play();
  zoom->AspectRatio(0);
  Log("DX :Connexion Zoom ");
}

// Without a control the two sizes keep the caller's values; only the result tells that nothing was
// measured.
bool TailleControle(TQSDirectX2* c, int& largeur, int& hauteur) {
  if (c == nullptr) return false;
  largeur = c->width();
  hauteur = c->height();
  return true;
}

}  // namespace

std::string TexteAffichageDirectXImpossible() {
  // The literal is cut after \xE9 because a hexadecimal escape takes in the hex digits that follow
  // it: joined to "es", it would read as \xE9e, which does not fit in a char.
  return "L'affichage acc\xE9l\xE9r\xE9 (DirectX) n'est pas disponible sur ce poste.\n"
         "Les images sont affich\xE9"
         "es sans acc\xE9l\xE9ration.";
}

bool AffichageDirectXPossible(bool dire) {
  // Kept for the life of the process, so the box appears once at most. A call with dire false
  // leaves it unset and does not use up the message; the test itself is done again at each call.
  static bool dit = false;
  const bool possible = plat::video::OpenGLAvailable() && FiltresEnregistres();
  if (!possible && dire && !dit) {
    dit = true;
    dlg::ShowMessage(TexteAffichageDirectXImpossible(), kCaption, dlg::MB_OK | dlg::MB_ICONWARNING);
  }
  return possible;
}

void CreeControlesDirectX(TTuiles& tuiles, const TDelaisViewer& delais, QWidget* fenetre) {
  if (fenetre == nullptr) return;
  for (int t = 0; t < kNbTuilesMax; ++t) {
    const QString nom = QString::fromLatin1(Format("QSDirectXH264_%d", t + 1).c_str());
    // The window's own: the zoom window, a child of the main window, holds a control of
    // the first tile's name.
    TQSDirectX2* controle = nullptr;
    // The search goes through the children at any depth, and a control found is reused instead of
    // being made twice. That works because the name is set on creation below.
    for (TQSDirectX2* c : fenetre->findChildren<TQSDirectX2*>(nom)) {
      if (c->window() == fenetre->window()) controle = c;
    }
    if (controle == nullptr) {
      QWidget* panel = PanelTuile(t);
      if (panel == nullptr) continue;
      // The panel becomes the Qt parent and so deletes the control. The margins are 1 pixel on the
      // left and right, 20 above and 2 below: a 320x240 panel gives a 318x218 control, the same as
      // PlaceControleDirectX computes with T = 20. The max keeps a tiny panel from giving a
      // negative size.
      controle = new TQSDirectX2(panel, delais);
      controle->setObjectName(nom);
      controle->setGeometry(1, 20, std::max(0, panel->width() - 2),
                            std::max(0, panel->height() - 22));
      controle->hide();
    }
    BrancheSourisControle(controle, t);
    tuiles.ControlesDirectX[t] = controle;
    // A control deleted with its window must not stay in the table the threads read.
    QObject::connect(controle, &QObject::destroyed, [&tuiles, t, controle] {
      // The exchange empties the slot only if it still holds this control, so the late end of an
      // old control does not erase a newer one. The pointer is compared and not dereferenced, as
      // the object is already being destroyed. The lambda keeps a reference to the tile set, which
      // must therefore outlive the controls.
      TQSDirectX2* attendu = controle;
      tuiles.ControlesDirectX[t].compare_exchange_strong(attendu, nullptr);
      tuiles.GrapheTuile[t] = 0;
    });
  }
}

std::int32_t CodecDemarrageDirectX(const TModeleSites& sites) {
  // This value stands when no file can be read or no camera is active.
  std::int32_t genre = kCodecH264;
  // Outside multi-site mode a single pass reads the local file; in multi-site mode the walk stops
  // at 500 sites.
  const int nbSites = sites.ModeMulti != 0 ? std::min(NbSitesParcourus(sites), 500) : 1;
  for (int s = 0; s < nbSites; ++s) {
    const std::string chemin =
        sites.ModeMulti != 0
            ? CheminFichierSite(sites, s, "cameras_v1.dat")
            : plat::paths::Local(
                  Format("%.200s\\%.30s", Dossiers.RepDonnees.c_str(), "cameras_v1.dat"));
    if (chemin.empty()) continue;
    std::ifstream fichier(chemin, std::ios::binary);
    TParamCamera camera;
    // Reads whole records only: a missing file or a cut last record ends the loop without touching
    // genre.
    while (fichier.read(reinterpret_cast<char*>(&camera), sizeof camera)) {
      // Each active camera overwrites the previous choice, across sites too. With an H.264 camera
      // followed by an active double-stream one, the result is kCodecMjpeg; if the second is
      // inactive, H.264 stays.
      if (camera.Active != 0) genre = camera.DoubleFlux != 0 ? kCodecMjpeg : camera.Compression;
    }
  }
  return genre;
}

void ConstruitGraphesDirectX(const TProprietaires& p) {
  if (EtatIncrustations.ModeDirectX == 0) return;
  TTuiles& tuiles = p.JeuTuiles;
  CreeControlesDirectX(
      tuiles, p.Delais,
      LecteurPrincipale != nullptr ? static_cast<QWidget*>(LecteurPrincipale) : FenetreMosaique());
  const std::int32_t genre = CodecDemarrageDirectX(p.Sites);
  bool erreurDite = false;
  // First pass: the graphs are created, and GrapheTuile is raised only after CreateGraph returned.
  // A control whose creation threw stays out of the second pass, and its tile out of the later
  // switches.
  for (int t = 0; t < kNbTuilesMax; ++t) {
    TQSDirectX2* c = tuiles.ControlesDirectX[t].load();
    if (c == nullptr) continue;
    try {
      c->CreateGraph();
      tuiles.GrapheTuile[t] = 1;
    } catch (const std::exception& e) {
      // The application's error box, once: every control would say the same.
      if (!erreurDite) dlg::ShowMessage(e.what(), "Redirorurazur", dlg::MB_OK | dlg::MB_ICONERROR);
      erreurDite = true;
    }
  }
  for (int t = 0; t < kNbTuilesMax; ++t) {
    TQSDirectX2* c = tuiles.ControlesDirectX[t].load();
    if (c == nullptr || tuiles.GrapheTuile[t] == 0) continue;
    try {
      Log(Format("DX :Demande de Connexion %d ", t + 1));
      // The control is shown just for the time of the connection, then hidden with Tag at 0: the
      // tile keeps its ordinary picture until ReconnecteGrapheDirectX activates it.
      c->show();
      if (c->ConstruitGraph(CodecDirectX(genre))) {
        c->Play();
        // Recorded only after a successful connection, since AccordeZoomDirectX builds the zoom
        // graph from this value.
        Etat.CodecGrapheTuile[t] = genre;
        Log(Format("DX :Connexion %d ", t + 1));
      } else {
        Log(Format("DX :ECHEC Connexion %d ", t + 1));
      }
      c->hide();
      c->Tag = 0;
    } catch (const std::exception& e) {
      // An exception on one tile is logged and the loop goes on, so the others still get their
      // graph.
      Log(Format("DX %d : %.100s", t + 1, e.what()));
    }
  }
  // The zoom control starts on the same codec as the tiles; AccordeZoomDirectX changes it later
  // for the tile under the pointer. Being the last step, its failure can return without skipping a
  // tile.
  if (TQSDirectX2* zoom = tuiles.ControleZoomDirectX.load()) {
    try {
      zoom->CreateGraph();
      zoom->show();
      if (!zoom->ConstruitGraph(CodecDirectX(genre))) {
        Log("DX :ECHEC Connexion Zoom ");
        return;
      }
      zoom->Play();
      Log("DX :Connexion Zoom ");
      // In its own window the control is placed by that window; under another parent it simply
      // fills it.
      if (auto* fenetre = qobject_cast<TDZoomLive*>(zoom->parentWidget())) {
        fenetre->MontreControleDirectX();
      } else if (QWidget* parent = zoom->parentWidget()) {
        zoom->setGeometry(parent->rect());
      }
      zoom->AspectRatio(0);
    } catch (const std::exception& e) {
      Log(Format("DX Zoom : %.100s", e.what()));
    }
  }
}

void ReconnecteGrapheDirectX(TTuiles& tuiles, bool activer, int tuile, std::int32_t codecCamera) {
  // Here tuile counts from 0. A tile without a graph is left as it is, on its ordinary picture.
  if (EtatIncrustations.ModeDirectX == 0 || tuile < 0 || tuile >= kNbTuilesMax ||
      tuiles.GrapheTuile[tuile] == 0)
    return;
  try {
    TImageTuile* image = ImageTuile(tuile);
    TQSDirectX2* c = tuiles.ControlesDirectX[tuile].load();
    if (image == nullptr || c == nullptr) return;
    if (activer) {
      // The running graph is stopped and given 10 ms before its filters are replaced. If the new
      // connection fails, the routine leaves before Play and before Tag and CodecGrapheTuile are
      // changed.
      c->Stop();
      QThread::msleep(10);
      if (!c->ConstruitGraph(CodecDirectX(codecCamera))) {
        Log(Format("DX : ECHEC Connexion %d-%d ", tuile + 1, codecCamera));
        return;
      }
      c->Play();
      Etat.CodecGrapheTuile[tuile] = codecCamera;
      Log(Format("DX :Reconnexion  Graph %d", tuile + 1));
      // A control already in use only needed its graph changed; showing, placing and clearing it
      // again is for the passage from the ordinary picture.
      if (c->Tag.load() != 0) return;
      c->AspectRatio(Ajuster() ? 0 : 1);
      // Must come before PlaceImageTuile: PlaceControleDirectX, its step for the control, does
      // nothing while Tag is 0, and the control would keep its old place.
      c->Tag = 1;
      MontreControleTuile(tuiles, tuile, true);
      PlaceImageTuile(tuile);
      c->Clear();
      Log(Format("DX : Activation %d ", tuile + 1));
    } else {
      c->Clear();
      c->Stop();
      c->hide();
      // Takes the control out of PlaceControleDirectX and makes the next activation go through the
      // full display sequence. GrapheTuile stays at 1, so the graph can be connected again.
      c->Tag = 0;
      Log(Format("DX : D\xE9sactivation H264 %d ", tuile + 1));
    }
  } catch (const std::exception& e) {
    Log(Format("DX %d : %.100s", tuile + 1, e.what()));
  }
}

void ArreteGraphesDirectX(TTuiles& tuiles) {
  for (int t = 0; t < kNbTuilesMax; ++t) {
    TQSDirectX2* c = tuiles.ControlesDirectX[t].load();
    // Stops the graphs without hiding the controls or lowering GrapheTuile.
    if (c != nullptr && tuiles.GrapheTuile[t] != 0) c->Stop();
  }
}

bool PhotoControleDirectX(TTuiles& tuiles, const TDelaisViewer& delais, int tuile, QImage& photo) {
  if (EtatIncrustations.ModeDirectX == 0 || tuile < 0 || tuile >= kNbTuilesMax ||
      tuiles.GrapheTuile[tuile] == 0) {
    return false;
  }
  TQSDirectX2* c = tuiles.ControlesDirectX[tuile].load();
  if (c == nullptr) return false;
  // The pause blocks the calling thread, and comes after the checks so that a tile with nothing to
  // copy answers at once.
  QThread::msleep(delais.DelaisPhotoDirectX);
  c->Snapshot(photo);
  return !photo.isNull();
}

long long ImagesMontreesDirectX(TTuiles& tuiles, int tuile) {
  if (EtatIncrustations.ModeDirectX == 0 || tuile < 0 || tuile >= kNbTuilesMax) return -1;
  TQSDirectX2* c = tuiles.ControlesDirectX[tuile].load();
  if (c == nullptr || c->Renderer() == nullptr) return -1;
  // The count is read through a separate interface of the renderer, which ComPtr releases on
  // return. A renderer that lacks it, or fails to answer, gives -1, distinct from 0, which means
  // no picture shown yet.
  plat::com::ComPtr<plat::video::IVideoRendererStats> stats;
  plat::video::TRendererStats s;
  if (c->Renderer()->QueryInterface(plat::video::IID_IVideoRendererStats, stats.PutVoid()) !=
          plat::com::S_OK ||
      !stats || stats->GetStats(&s) != plat::com::S_OK) {
    return -1;
  }
  return static_cast<long long>(s.picturesShown);
}

void PlaceControleDirectX(TTuiles& tuiles, int tuile, int largeurPanel, int hauteurPanel, int T,
                          bool camera, bool tailleReelle, bool ajuster) {
  // Tag and GrapheTuile are both required, so a hidden control is not moved while the tile shows
  // its ordinary picture.
  if (tuile < 0 || tuile >= kNbTuilesMax || tuiles.GrapheTuile[tuile] == 0 || !camera) return;
  TQSDirectX2* c = tuiles.ControlesDirectX[tuile].load();
  if (c == nullptr || c->Tag.load() == 0) return;
  if (tailleReelle) {
    // Preset with the present size, so that w and h hold usable numbers before GetSize is asked
    // for the picture's.
    int w = c->width(), h = c->height();
    c->GetSize(&w, &h);
    c->setGeometry(1, T, w, h);
  } else {
    // T is the top of the picture in the panel: with a 320x240 panel and T = 20 the control is
    // 318x218 at (1, 20).
    c->setGeometry(1, T, std::max(0, largeurPanel - 2), std::max(0, hauteurPanel - (T + 2)));
    c->AspectRatio(ajuster ? 0 : 1);
  }
}

bool TailleControleTuileDirectX(TTuiles& tuiles, int tuile, int& largeur, int& hauteur) {
  // Tiles count from 1 here, so tile 16 reads slot 15; the range is tested before the table is
  // read.
  return tuile >= 1 && tuile <= kNbTuilesMax &&
         TailleControle(tuiles.ControlesDirectX[tuile - 1].load(), largeur, hauteur);
}

bool TailleControleZoomDirectX(TTuiles& tuiles, int& largeur, int& hauteur) {
  return TailleControle(tuiles.ControleZoomDirectX.load(), largeur, hauteur);
}

void ZoomDirectX(TTuiles& tuiles, int gauche, int haut, int largeur, int hauteur) {
  // The graph is matched to the followed tile first, so the rectangle is set on the graph that
  // will show it.
  AccordeZoomDirectX(tuiles, std::atomic_ref<std::int32_t>(tuiles.DerniereSourisTuile).load());
  if (TQSDirectX2* zoom = tuiles.ControleZoomDirectX.load())
    zoom->SetZoom(gauche, haut, largeur, hauteur);
}

void InstalleAffichageDirectX() {
  plat::dshow::RegisterFilterGraphClass();
  plat::video::RegisterVideoRendererClass();
}

TModulesDirectX ModulesDirectXViewer(TTuiles& tuiles) {
  // The lambdas hold the tile set by reference: it must outlive the returned modules and the
  // threads that call them. DerniereSourisTuile gives a tile counted from 1, whereas
  // ReconnecteGraphe and CodecGraphe take one counted from 0.
  return {
      .ReconnecteGraphe =
          [&tuiles](bool activer, int tuile, std::int32_t codecCamera) {
            ReconnecteGrapheDirectX(tuiles, activer, tuile, codecCamera);
          },
      // The zoom window: the decoding and playback threads feed its control while it follows
      // their tile, and its slider (or a pointer move) sets the control's source rectangle.
      .ZoomVisible = ZoomLiveVisible,
      .DerniereSourisTuile =
          [&tuiles] {
            // Loaded through atomic_ref because the field is a plain integer that threads other
            // than the main one read here.
            return static_cast<int>(
                std::atomic_ref<std::int32_t>(tuiles.DerniereSourisTuile).load());
          },
      .CodecGraphe =
          [](int tuile) {
            return tuile >= 0 && tuile < kNbTuilesMax ? Etat.CodecGrapheTuile[tuile] : -1;
          },
  };
}
