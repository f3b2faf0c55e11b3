/*
 * Shows, places, fades and restyles the text windows laid over the camera tiles. The keypad and
 * measure windows sit in shared tables as pairs: the text in slots 1 to 16, its background 16
 * slots higher, and an empty slot is skipped. A click on a tile's label comes through the event
 * filter to BasculeIncrustationTuile, which copies the channel's overlay data under its lock, then
 * tries the families in order until one shows something. Measure windows are placed in screen
 * coordinates, so each move of the main window places them again. The start-up also registers here
 * the playback thread factories of the keypads and measures.
 */
#include "viewer/app/alarmes/incrustations.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/forms/memo.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/till.h"
#include "viewer/app/alarmes/claviers.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/modules_fenetre.h"
#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/app/vues/vue_options.h"
#include "viewer/app/vues/vue_tuiles.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"
#include "viewer/playback/mesures.h"
#include "viewer/playback/th_magneto_axc.h"

using plat::text::FieldText;
using plat::text::Format;

namespace {

constexpr int kNbSitesAcces = 500;

// A copy of a channel's overlay fields, so that files are read and windows touched after the
// channel lock is released.
struct TIncrustationsVoie {
  BlocLEO Leo{};
  BlocAXC Axc{};
  std::int32_t NbOMC = 0;
  std::int32_t NbMesures = 0;
};

// Returns false, with sortie untouched, when n is outside the channel set or the lock is not taken
// (Verrou gives non-zero). On success the lock is already released, so a caller may read the same
// channel again, as BasculeIncrustationTuile does through PlaceFenetresMesures.
bool LitVoie(TJeuVoies& voies, int n, TIncrustationsVoie& sortie) {
  if (n < 0 || n >= kNbVoies || voies.Verrou(n) != 0) return false;
  const TVoie& v = voies[n];
  sortie.Leo = v.BlocLEO;
  sortie.Axc = v.BlocAXC;
  sortie.NbOMC = v.NbOMC;
  sortie.NbMesures = v.NbMesures;
  voies.Libere(n);
  return true;
}

// Slots count from 1; an index outside 1..32 gives null, as does a window not made yet, so callers
// test the result. Tile 0 uses slots 1 and 17, tile 15 slots 16 and 32.
TDMesures* Mesure(int index) {
  return index >= 1 && index <= 32 ? FenetresLecture.FenetresMesures[index] : nullptr;
}

// Same numbering as the measures, but by access control rather than by tile: index i of
// acces_v1.dat uses windows i + 1 and i + 17.
TDClaviers* Clavier(int numero) {
  return numero >= 1 && numero <= kNbFenetresClaviers ? FenetresClaviers[numero] : nullptr;
}

// Shows a text window and its background window, the text on top.
void MontrePaire(QWidget* texte, QWidget* fond) {
  // The background is shown first and the text raised after it; the other order could leave the
  // text covered. Either window may be null.
  if (fond != nullptr) fond->show();
  if (texte != nullptr) {
    texte->show();
    texte->raise();
  }
}

// ---- The windows of the families ------------------------------------------------------------

void OublieMagnetoAXC(int tuile) {
  // Registered with the MagnetoAXC factory below: empties the tile's slot that the factory filled,
  // so that no pointer to a finished thread stays there.
  ThreadsLecture.ThMagnetoClaviers[tuile] = nullptr;
}

}  // namespace

// Slots already filled are kept, so a second call makes only the windows that are absent. The
// windows stay hidden until a label click shows them.
void CreeFenetresMesures(TJeuVoies& voies, QWidget* owner, const THorlogeFenetre& horloge) {
  for (int i = 1; i <= 32; ++i) {
    if (FenetresLecture.FenetresMesures[i] != nullptr) continue;
    auto* f = plat::NewForm<TDMesures>(owner, voies, horloge);
    f->SetIndex(i);
    f->hide();
    FenetresLecture.FenetresMesures[i] = f;
  }
}

// ---- Files and lookups ----------------------------------------------------------------------

std::string FichierProprietesOMC(int k) {
  return Format("%.200s\\omc%d.ini", Dossiers.RepDonnees.c_str(), k);
}

bool OMCAMontrer(int k) {
  std::ifstream f(plat::paths::Local(FichierProprietesOMC(k)), std::ios::binary);
  if (!f) return true;
  const std::string octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // This test must come before the read of byte 375: it guarantees that the byte exists.
  if (static_cast<int>(octets.size()) != kTailleProprietesOMC) return true;
  return static_cast<unsigned char>(octets[kOctetAffichageOMC]) == 1;
}

int IndexAccesDuNom(const TModeleSites& sites, std::string_view nom) {
  if (sites.ModeZones != 0) return -1;
  // Outside multi-site mode the loop runs once, with s = 0.
  const int nbSites = sites.ModeMulti != 0 ? std::min(NbSitesParcourus(sites), kNbSitesAcces) : 1;
  TParamAcces acces;
  for (int s = 0; s < nbSites; ++s) {
    TLecteurEnregistrements fichier(CheminFichierSite(sites, s, "acces_v1.dat"));
    // A record that cannot be read ends this site's search, and the next site is tried. The result
    // is the position within that site's own file, so the same index can come from different
    // sites.
    for (int i = 0; i < 16 && fichier.Lit(acces); ++i) {
      if (FieldText(acces.Libelle, 20) == nom) return i;
    }
  }
  return -1;
}

// One point per 100 pixels between 400 and 800: 650 gives 8, 400 gives 6. Widths of 300 to 399
// fall through to 5, and anything narrower gives 4.
int TaillePoliceMesures(int w) {
  if (w >= 800) return 10;
  if (w >= 700) return 9;
  if (w >= 600) return 8;
  if (w >= 500) return 7;
  if (w >= 400) return 6;
  if (w < 300) return 4;
  return 5;
}

// ---- The overlays of a tile -----------------------------------------------------------------

void BasculeIncrustationTuile(TJeuVoies& voies, const TModeleSites& sites,
                              const TModulesIncrustation& caisses, int n) {
  if (sites.ModeZones != 0 || n < 0 || n >= sites.NbTuiles || n >= kNbTuilesMax) return;
  TIncrustationsVoie v;
  if (!LitVoie(voies, n, v)) return;
  // Becomes true once a family has shown a window; the keypads, then the measures, are tried only
  // while it is false. LEO and OMC exclude each other by the site's cameras: with a LEO camera
  // present, OMC is not tried even when LEO overlays are switched off.
  bool montre = false;
  // The operator sees a family's windows when some camera of the site carries that kind.
  if (EtatIncrustations.CamerasAvecLEO != 0) {
    if (EtatIncrustations.IncrustLEO != 0) {
      // The count comes from the channel record, so it is bounded before it indexes the fixed
      // array.
      const int nb = std::clamp<int>(v.Leo.Nb, 0, kNbMaxEntreesBloc);
      for (int i = 0; i < nb; ++i) {
        const TEntreeLEO& e = v.Leo.Caisses[i];
        if (e.CodeCaisse < 1 || e.CodeCaisse > 16) continue;
        const std::string libelle = FieldText(e.LibelleCaisse, 20);
        // The call stands left of the || on purpose: with montre first, short-circuit evaluation
        // would skip every register after the first one shown.
        montre = caisses.MontreCaisseLEO(e.CodeCaisse, e.OuvertureAuto, libelle) || montre;
      }
    }
  } else if (EtatIncrustations.CamerasAvecOMC != 0 && EtatIncrustations.IncrustOMC != 0 &&
             v.NbOMC >= 1 && v.NbOMC <= 16) {
    const int k = v.NbOMC;
    // The OMC title is taken from the first entry of the LEO block, and is set even when the
    // properties file keeps the window hidden.
    caisses.TitreCaisseOMC(k, FieldText(v.Leo.Caisses[0].LibelleCaisse, 20));
    if (OMCAMontrer(k)) montre = caisses.MontreCaisseOMC(k);
  }
  if (!montre && EtatIncrustations.CamerasAvecAXC != 0 && EtatIncrustations.IncrustAXC != 0) {
    const int nb = std::clamp<int>(v.Axc.Nb, 0, kNbMaxEntreesBloc);
    for (int e = 0; e < nb; ++e) {
      const std::string nom = FieldText(v.Axc.Acces[e].Libelle, 20);
      const int i = IndexAccesDuNom(sites, nom);
      // A label absent from the access files gives -1; that entry is skipped and the following
      // ones are still tried.
      if (i < 0 || i >= 16) continue;
      TDClaviers* texte = Clavier(i + 1);
      if (texte == nullptr) continue;
      CopieTexte(texte->NomClavier, nom);
      texte->SetCaption(nom);
      MontrePaire(texte, Clavier(i + 17));
      montre = true;
    }
  }
  if (!montre && EtatIncrustations.CamerasAvecMES != 0 && EtatIncrustations.IncrustMES != 0 &&
      v.NbMesures > 0) {
    TDMesures* texte = Mesure(n + 1);
    if (texte == nullptr) return;
    // Read before MontrePaire, which makes the window visible. Only a pair that was hidden is
    // placed and, in live mode, emptied of its old text; a click on a pair already shown just
    // raises it and keeps its text.
    const bool cachee = !texte->isVisible();
    MontrePaire(texte, Mesure(n + 17));
    if (cachee) {
      PlaceFenetresMesures(voies, sites, n);
      if (Etat.ModeLive != 0) texte->Memo1->Clear();
    }
  }
}

void PlaceFenetresMesures(TJeuVoies& voies, const TModeleSites& sites, int n) {
  if (sites.ModeZones != 0 || EtatIncrustations.IncrustMES == 0 || n < 0 || n >= kNbTuilesMax)
    return;
  TIncrustationsVoie v;
  // A tile whose camera has no measures is left alone, which lets FormEndDock call this for each
  // tile without testing first.
  if (!LitVoie(voies, n, v) || v.NbMesures <= 0) return;
  const QWidget* panel = PanelTuile(n);
  if (panel == nullptr) return;
  // Over the bottom third of the tile, wherever the window system put the main window.
  const QPoint origine = panel->mapToGlobal(QPoint(0, 0));
  const int w = panel->width();
  const int h = panel->height() / 3;
  // For a 640 x 480 tile whose top is at y = 100, the pair is 160 high, starts at 100 + 320 = 420
  // and gets font size 8.
  const int haut = origine.y() + (2 * panel->height()) / 3;
  const int police = TaillePoliceMesures(w);
  for (TDMesures* m : {Mesure(n + 1), Mesure(n + 17)}) {
    if (m == nullptr) continue;
    m->setGeometry(origine.x(), haut, w, h);
    // Both memos get the font, the hidden one too, so a switch between live and playback needs no
    // new placement.
    for (plat::Memo* memo : {m->Memo1, m->Memo2}) {
      QFont f = memo->font();
      f.setPointSize(police);
      memo->setFont(f);
    }
  }
}

void SuitTuilesMesures(TJeuVoies& voies, const TModeleSites& sites,
                       const TChangementTuiles& changement) {
  if (changement.Genre == TGenreChangementTuiles::Controle)
    PlaceFenetresMesures(voies, sites, changement.Tuile);
}

// Does not read the channel, so the pair can still be hidden after the channel's measure count was
// reset, as the switch to live mode does.
void MasqueFenetresMesures(int n) {
  for (TDMesures* m : {Mesure(n + 1), Mesure(n + 17)}) {
    if (m != nullptr) m->hide();
  }
}

void FormEndDock(TJeuVoies& voies, const TModeleSites& sites) {
  if (EtatIncrustations.IncrustMES == 0 || EtatIncrustations.CamerasAvecMES == 0) return;
  for (int t = 0; t < kNbTuilesMax; ++t) PlaceFenetresMesures(voies, sites, t);
}

// Only the first enabled family is changed, in the order LEO, keypads, measures. Slots 17 to 32
// are the backgrounds; the text windows keep their opacity.
void OpaciteIncrustations(const TModulesIncrustation& caisses, int alpha) {
  if (EtatIncrustations.IncrustLEO != 0) {
    caisses.OpaciteCaissesLEO(alpha);
  } else if (EtatIncrustations.IncrustAXC != 0) {
    for (int k = 17; k <= 32; ++k) {
      if (TDClaviers* c = Clavier(k)) c->SetAlphaBlendValue(alpha);
    }
  } else if (EtatIncrustations.IncrustMES != 0) {
    for (int k = 17; k <= 32; ++k) {
      if (TDMesures* m = Mesure(k)) m->SetAlphaBlendValue(alpha);
    }
  }
}

void IncrustationsEnDirect(const TModulesIncrustation& caisses) {
  caisses.CaissesEnDirect();
  for (int k = 1; k <= kNbFenetresClaviers; ++k) {
    if (TDClaviers* c = Clavier(k)) c->AspectDirect();
  }
  // Memo1 carries the live text and Memo2 the playback text; one of the two is shown at a time.
  for (int k = 1; k <= 32; ++k) {
    if (TDMesures* m = Mesure(k)) {
      m->Memo1->show();
      m->Memo2->hide();
    }
  }
}

void IncrustationsEnLecture() {
  for (int k = 1; k <= kNbFenetresClaviers; ++k) {
    if (TDClaviers* c = Clavier(k)) c->AspectLecture();
  }
  for (int k = 1; k <= 32; ++k) {
    if (TDMesures* m = Mesure(k)) {
      m->Memo1->hide();
      // Emptied before it is shown, so that text from an earlier playback does not reappear.
      m->Memo2->Clear();
      m->Memo2->show();
    }
  }
}

// ---- The window's part ----------------------------------------------------------------------

TIncrustationsFenetre::TIncrustationsFenetre(QWidget& fenetre, TVueTuiles& tuiles,
                                             TVueOptions& options,
                                             const TModulesIncrustation& caisses, TJeuVoies& voies,
                                             const TModeleSites& sites)
    : QObject(&fenetre),
      fenetre_(fenetre),
      tuiles_(tuiles),
      options_(options),
      caisses_(caisses),
      voies_(voies),
      sites_(sites) {
  // IncrustationsFenetre finds the object by this name; both must change together.
  setObjectName("IncrustationsFenetre");
  TimerLEO.setObjectName("TimerLEO");
  TimerLEO.setSingleShot(true);
  TimerLEO.setInterval(250);
  connect(&TimerLEO, &QTimer::timeout, this, [this] { TimerLEOTimer(); });
  // Starting a running timer restarts it, so while the slider is dragged the opacity is applied
  // once, 250 ms after the last change.
  options.QuandOpaciteChangee(this, [this] { TimerLEO.start(); });
  tuiles.MainSurElement(TElementTuile::Incrustation);
  tuiles.SurveilleElement(TElementTuile::Incrustation, this);
  fenetre.installEventFilter(this);
  // The background windows take the slider's position once they exist.
  TimerLEO.start();
}

// Receives the events of both the main window and the overlay labels. Those of the window are
// observed and passed on; a left-button release on a label is consumed, with t set to its tile by
// ElementDe.
bool TIncrustationsFenetre::eventFilter(QObject* objet, QEvent* event) {
  if (objet == &fenetre_) {
    if (event->type() == QEvent::Move) FormEndDock(voies_, sites_);
    return false;
  }
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    int t = -1;
    if (tuiles_.ElementDe(objet, t) == TElementTuile::Incrustation) {
      BasculeIncrustationTuile(voies_, sites_, caisses_, t);
      return true;
    }
  }
  return false;
}

void TIncrustationsFenetre::TimerLEOTimer() {
  // Cancels a pending tick when the method is called directly.
  TimerLEO.stop();
  OpaciteIncrustations(caisses_, options_.OpaciteIncrustations());
}

// Null until InstalleIncrustationsFenetre has run for that window.
TIncrustationsFenetre* IncrustationsFenetre(QObject& fenetre) {
  return fenetre.findChild<TIncrustationsFenetre*>("IncrustationsFenetre",
                                                   Qt::FindDirectChildrenOnly);
}

void InstalleIncrustationsFenetre(QWidget& fenetre, TVueTuiles& tuiles, TVueOptions& options,
                                  const TModulesIncrustation& caisses, TJeuVoies& voies,
                                  const TModeleSites& sites) {
  // A second call keeps the existing object, so the event filter and the slider handler are not
  // installed twice. The window, as Qt parent, deletes it.
  if (IncrustationsFenetre(fenetre) == nullptr) {
    new TIncrustationsFenetre(fenetre, tuiles, options, caisses, voies, sites);
  }
}

// The factories outlive this call: they hold references to the owners' objects, which must
// therefore live as long as threads can be made, and their own copy of lecture.
void InstalleIncrustationsViewer(const TProprietaires& proprietaires,
                                 const LecteurEnvironnementLecture& lecture) {
  TJeuVoies& voies = proprietaires.Voies;
  TLectureMagneto& curseur = proprietaires.Lecture;
  const TModeleSites& sites = proprietaires.Sites;
  const TDelaisViewer& delais = proprietaires.Delais;
  EnregistreFabriqueThreadViewer(
      TThreadViewer::MagnetoAXC,
      {[&voies, &curseur, &sites, &delais, lecture](bool suspendu, int tuile) -> plat::Thread* {
         // The keypad thread is also kept by tile, so that other code can reach it;
         // OublieMagnetoAXC undoes this.
         ThreadsLecture.ThMagnetoClaviers[tuile] =
             plat::NewThread<ThMagnetoAXC>(suspendu, tuile, voies, curseur, sites, delais, lecture,
                                           delais.DelaisMagnetoAXCDefaut);
         return ThreadsLecture.ThMagnetoClaviers[tuile];
       },
       OublieMagnetoAXC});
  // The measure thread is kept in no table here, hence the null in place of a forget function.
  EnregistreFabriqueThreadViewer(
      TThreadViewer::MagnetoMesures,
      {[&voies, &curseur, &sites, &delais, lecture](bool suspendu, int tuile) -> plat::Thread* {
         return plat::NewThread<ThMagnetoMesures>(suspendu, tuile, voies, curseur, sites, delais,
                                                  lecture, delais.DelaisMagnetoMesuresDefaut);
       },
       nullptr});
}
