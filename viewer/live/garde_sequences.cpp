/*
 * Compares text snapshots of the tile state and of the channels around each pause of a window
 * sequence, and aborts the process at the first difference. EnPause takes both snapshots when a
 * pause begins. While it lasts, the application-wide event filter compares the tile state at
 * events outside the sequence's own steps, and Reprise compares both snapshots before the sequence
 * goes on. Without KP_GARDE_SEQUENCES the installer is an empty function.
 */
#include "viewer/live/garde_sequences.h"

#ifdef KP_GARDE_SEQUENCES

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <source_location>
#include <string>

#include "platform/forms/sequence.h"
#include "platform/text/format.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/site_model.h"
#include "viewer/live/tile_set.h"

namespace {

std::string EtatTuiles(const TTuiles& tuiles, const TModeleSites& sites) {
  return plat::text::Format(
      "layout %d tiles %d one camera %d screen %d map %d/%d selection camera %d map %d map "
      "camera %d",
      tuiles.CodeMosaique, sites.NbTuiles, tuiles.VueUneCamera, tuiles.EcranCourant,
      tuiles.PlanAffiche, tuiles.PlanCourant, tuiles.SelectionCamera, tuiles.SelectionPlan,
      tuiles.CameraPlanGlissee);
}

// The channels' cameras and playback flags (not the live flag: a decoding thread drops it
// after a stream error on its own).
std::string EtatVoies(TJeuVoies& voies) {
  std::string etat;
  for (int t = 0; t < kNbTuilesMax; ++t) {
    voies.SousVerrou(t, [&](TVoie& v) {
      // The precision in %.20s bounds the reading of each name to 20 characters, and the line
      // break keeps one channel per line in the message.
      etat += plat::text::Format("%d: %d \"%.20s\" \"%.20s\" %d %d %d %d\n", t, v.IdCamera,
                                 v.NomCamera, v.Site, v.VoieEnregistreur, v.TuilePlan,
                                 v.EmplacementAffichage, v.LectureActive);
    });
  }
  return etat;
}

// Prints the place of the pause and both snapshots before aborting, so the difference can be read
// from the message alone.
[[noreturn]] void Echec(const std::string& quoi, const std::source_location& pause,
                        const std::string& avant, const std::string& apres) {
  std::fprintf(stderr,
               "Window sequence check: %s while the sequence %s (%s:%u) was in a pause\n"
               "  before: %s\n  after:  %s\n",
               quoi.c_str(), pause.function_name(), pause.file_name(), pause.line(), avant.c_str(),
               apres.c_str());
  std::abort();
}

class TGardeSequences : public QObject, public plat::TTemoinSequences {
 public:
  // The owners whose state the check follows.
  void Suit(const TProprietaires& proprietaires) { proprietaires_.emplace(proprietaires); }

  // Suit must have given the owners before this runs, since they are read here without a test.
  // Clearing dernier_ keeps an event of an earlier pause from being blamed for a change in this
  // one.
  void EnPause(const std::source_location& ou) override {
    pause_ = ou;
    enPause_ = true;
    tuiles_ = EtatTuiles(proprietaires_->JeuTuiles, proprietaires_->Sites);
    voies_ = EtatVoies(proprietaires_->Voies);
    dernier_.clear();
  }

  void Reprise(const std::source_location& ou) override {
    // The tile state goes first, so a change there is reported with the last event noted. The
    // channel comparison has no event to name.
    Verifie();
    const std::string voies = EtatVoies(proprietaires_->Voies);
    if (voies != voies_) Echec("a tile channel's camera or place was written", ou, voies_, voies);
    enPause_ = false;
  }

 protected:
  // The filter sees an event before its target does. A change found here was therefore made
  // earlier, at the latest by the handler of the event in dernier_, which is why the check comes
  // before dernier_ is replaced. Returning false lets the event go on to its target.
  bool eventFilter(QObject* objet, QEvent* evenement) override {
    if (enPause_ && plat::TSequences::Fenetre().HorsDeSesEtapes()) {
      Verifie();
      dernier_ = plat::text::Format(
          "the handler of event %d for %s \"%s\"", static_cast<int>(evenement->type()),
          objet->metaObject()->className(), objet->objectName().toLocal8Bit().constData());
    }
    return false;
  }

 private:
  void Verifie() {
    const std::string tuiles = EtatTuiles(proprietaires_->JeuTuiles, proprietaires_->Sites);
    if (tuiles == tuiles_) return;
    Echec("the tiles or the pending drop were written" +
              (dernier_.empty() ? std::string() : " by " + dernier_),
          pause_, tuiles_, tuiles);
  }

  std::optional<TProprietaires> proprietaires_;
  bool enPause_ = false;
  std::source_location pause_;
  std::string tuiles_, voies_, dernier_;
};

}  // namespace

void InstalleGardeSequences(const TProprietaires& proprietaires) {
  // One object serves the whole process, and a later call only changes the owners it follows. The
  // application object must exist at the first call, because the filter is installed then and not
  // on later calls.
  static TGardeSequences* garde = nullptr;
  if (garde == nullptr) {
    garde = new TGardeSequences;
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(garde);
  }
  garde->Suit(proprietaires);
  plat::TSequences::Fenetre().Temoin(garde);
}

#else

void InstalleGardeSequences(const TProprietaires&) {}

#endif
