/*
 * Checks the order in which the viewer's start-up makes its threads and windows, and the order in
 * which the tail deletes them. In the first fixture, fake threads and window makers are registered
 * in the program's factories and write a line to a shared journal as they come and go. Each test
 * there runs DemarrageViewer, then FinViewer, and some compare the whole journal with a list
 * computed by OrdreAttendu. The second fixture runs the same two calls on the real thread kinds
 * and main window, with shortened delays, and closes the window in between.
 */
#include <gtest/gtest.h>

#include <QCheckBox>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/thread/thread.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/demarrage/viewer_start.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"
#include "viewer/live/th_decode_client.h"
#include "viewer/live/th_son.h"
#include "viewer/live/th_transport_client.h"
#include "viewer/playback/block_fetcher.h"

namespace {

using viewer_app_test::EnregistreurOctets;

// Note holds this for each append. The fixture clears the journal before the start-up and the
// tests read it after FinViewer, both without the lock, so no fake thread may be made or deleted
// at those moments.
std::mutex MutexJournal;
std::vector<std::string> Journal;

void Note(const std::string& ligne) {
  std::lock_guard<std::mutex> l(MutexJournal);
  Journal.push_back(ligne);
}

// Indexed by the numeric value of the thread kind, so the names must keep the order of
// TThreadViewer. A missing name would leave a null entry, from which the constructor below cannot
// build a std::string.
const char* const kNoms[kNbTypesThreadViewer] = {
    "Transport", "Decode", "Caisse",  "OMC",    "AXC",    "Mesures",  "Son", "TranspSon", "Voie",
    "Reduit",    "Recup",  "VisuAff", "MagSon", "Parler", "Joystick", "Cpu", "Comparer"};

// A worker that notes its start and its end, and runs until it is asked to stop.
class FauxThread : public plat::Thread {
 public:
  // The note is written at construction, not when the thread runs: kind 0, index 3, made suspended
  // gives "+Transport 3 suspendu".
  FauxThread(bool suspendu, int type, int index)
      : plat::Thread(suspendu), nom_(std::string(kNoms[type]) + " " + std::to_string(index)) {
    Note("+" + nom_ + (suspendu ? " suspendu" : ""));
  }
  // The join has to happen here, because Execute uses members of this class that are gone by the
  // time the base destructor runs. Noting after WaitFor means that a "-" line stands for a thread
  // that has ended.
  ~FauxThread() override {
    Terminate();
    WaitFor();
    Note("-" + nom_);
  }
  // Set by the worker and polled by the test's thread, hence atomic.
  std::atomic<bool> Demarre{false};

 protected:
  void Execute() override {
    Demarre = true;
    while (!SleepOrTerminated(5)) {
    }
  }

 private:
  std::string nom_;
};

// The factory passes just the suspended flag and the index, so the kind is fixed at compile time,
// with one function for each kind.
template <int Type>
plat::Thread* CreeFaux(bool suspendu, int index) {
  return plat::NewThread<FauxThread>(suspendu, Type, index);
}

// The fold over the comma operator makes one registration for each number of the sequence, from 0
// to kNbTypesThreadViewer - 1.
template <int... Types>
void EnregistreFaux(std::integer_sequence<int, Types...>) {
  (EnregistreFabriqueThreadViewer(static_cast<TThreadViewer>(Types), {CreeFaux<Types>, nullptr}),
   ...);
}

class StartOrderTest : public viewer_app_test::ViewerAppTest {
 protected:
  // The main window's maker notes its turn and makes none.
  static TLecteurPrincipale* FenetreNotee(const TModulesFenetrePrincipale&) {
    // The expected journal has this line before the four other windows and after the transport and
    // decoding threads.
    Note("fenetre principale");
    return nullptr;
  }

  void SetUp() override {
    viewer_app_test::ViewerAppTest::SetUp();
    FermeVerrous(JeuVoies);  // the start-up makes its own
    // Even the kinds that these tests expect never to see (OMC, AXC, Mesures) get a fake, so
    // making one by mistake would add a line to the journal and fail the comparison.
    EnregistreFaux(std::make_integer_sequence<int, kNbTypesThreadViewer>{});
    EnregistreCreateurFenetre(TFenetreDemarrage::Vignette, [] { Note("fenetre Vignette"); });
    EnregistreCreateurFenetre(TFenetreDemarrage::RechercheMagneto,
                              [] { Note("fenetre Recherche"); });
    EnregistreCreateurFenetre(TFenetreDemarrage::ZoomLive, [] { Note("fenetre Zoom"); });
    EnregistreCreateurFenetre(TFenetreDemarrage::Consigne, [] { Note("fenetre Consigne"); });
    // The journal is global and outlives a test, so lines of an earlier test in the same process
    // would otherwise come first.
    Journal.clear();
  }
};

// Builds the whole journal, start-up and tail. Without leo it has 307 lines: 156 for the start-up
// and 151 for the tail. With leo, 16 "Caisse" threads are made and deleted, which adds 32 lines
// and gives 339.
std::vector<std::string> OrdreAttendu(bool leo) {
  std::vector<std::string> o;
  // The live pair has 17 indexes, 0 to 16, against 16 for the threads of the second loop.
  for (int v = 0; v < 17; ++v) {
    o.push_back("+Transport " + std::to_string(v) + " suspendu");
    o.push_back("+Decode " + std::to_string(v) + " suspendu");
  }
  for (const char* f : {"principale", "Vignette", "Recherche", "Zoom", "Consigne"}) {
    o.push_back(std::string("fenetre ") + f);
  }
  for (int t = 0; t < 16; ++t) {
    const std::string n = " " + std::to_string(t);
    if (leo) o.push_back("+Caisse" + n + " suspendu");
    // No " suspendu" here: Son, TranspSon and MagSon are made running, while the other kinds of
    // this loop are made suspended.
    o.push_back("+Son" + n);
    o.push_back("+TranspSon" + n);
    o.push_back("+Voie" + n + " suspendu");
    o.push_back("+Reduit" + n + " suspendu");
    o.push_back("+Recup" + n + " suspendu");
    o.push_back("+VisuAff" + n + " suspendu");
    o.push_back("+MagSon" + n);
  }
  for (const char* s : {"+Parler 0", "+Joystick 0", "+Cpu 0", "+Comparer 0", "+Comparer 1"}) {
    o.push_back(s);
  }
  // The tail.
  for (const char* s : {"-Parler 0", "-Joystick 0", "-Cpu 0"}) o.push_back(s);
  for (int v = 0; v < 17; ++v) {
    // The decoding thread reads its transport thread's buffer until it ends: it goes first.
    o.push_back("-Decode " + std::to_string(v));
    o.push_back("-Transport " + std::to_string(v));
  }
  for (int t = 0; t < 16; ++t) {
    const std::string n = " " + std::to_string(t);
    if (leo) o.push_back("-Caisse" + n);
    for (const char* s :
         {"-Son", "-TranspSon", "-Voie", "-Reduit", "-Recup", "-VisuAff", "-MagSon"}) {
      o.push_back(s + n);
    }
  }
  // The two Comparer threads are made along with the single ones but outlive them, and go after
  // the last group of index 15.
  o.push_back("-Comparer 0");
  o.push_back("-Comparer 1");
  return o;
}

TEST_F(StartOrderTest, ThreadsAndWindowsAreMadeAndDeletedInOrder) {
  // One LEO register anywhere: the ticket playback threads of that family.
  inst_.WriteFile("DONNEES/caisses_v1.dat", std::string(5116, '\0'));
  DemarrageViewer("DIRECT", modules_, FenetreNotee);
  EXPECT_TRUE(DemarrageViewerTermine());
  // The register file written above turns this on, and with it the "Caisse" lines of the expected
  // journal.
  EXPECT_EQ(EtatIncrustations.IncrustLEO, 1);
  // Priorities as the pools say; the suspended ones were started.
  EXPECT_EQ(ThreadViewer(TThreadViewer::TransportClient, 16)->Priority(),
            plat::ThreadPriority::Normal);
  EXPECT_EQ(ThreadViewer(TThreadViewer::MagnetoVoie, 3)->Priority(), plat::ThreadPriority::Lowest);
  EXPECT_EQ(ThreadViewer(TThreadViewer::MagnetoCaisse, 15)->Priority(),
            plat::ThreadPriority::Lowest);
  EXPECT_EQ(ThreadViewer(TThreadViewer::VisuAff, 0)->Priority(), plat::ThreadPriority::Normal);
  // This thread was made suspended, so Demarre becoming true proves that it was resumed. The
  // worker sets it in its own time, hence the wait. The cast holds because the fixture registered
  // FauxThread for each kind.
  EXPECT_TRUE(viewer_app_test::Attend([] {
    return static_cast<FauxThread*>(ThreadViewer(TThreadViewer::DecodeClient, 0))->Demarre.load();
  }));
  // A fake is registered for this kind too, so null means that the start-up did not ask for one.
  // Index 2 of Comparer is one past the two that exist.
  EXPECT_EQ(ThreadViewer(TThreadViewer::MagnetoAXC, 0), nullptr);
  EXPECT_EQ(ThreadViewer(TThreadViewer::Comparer, 2), nullptr);
  // The locks exist while the threads run.
  EXPECT_EQ(JeuVoies.Verrou(100), 0);
  // A result of 0 means that the lock was taken, so it is given back at once. After FinViewer the
  // same calls answer -1.
  JeuVoies.Libere(100);
  EXPECT_EQ(VerrouGlobal(), 0);
  LibereGlobal();
  EXPECT_EQ(VerrouJournal(), 0);
  LibereJournal();

  FinViewer();
  EXPECT_EQ(Journal, OrdreAttendu(true));
  EXPECT_EQ(ThreadViewer(TThreadViewer::TransportClient, 0), nullptr);
  EXPECT_FALSE(DemarrageViewerTermine());
  EXPECT_EQ(JeuVoies.Verrou(0), -1);
  EXPECT_EQ(VerrouGlobal(), -1);
}

TEST_F(StartOrderTest, NoOverlayFamilyNoOverlayThreads) {
  DemarrageViewer("", modules_, FenetreNotee);
  FinViewer();
  EXPECT_EQ(Journal, OrdreAttendu(false));
}

TEST_F(StartOrderTest, AKindWithoutFactoryIsSkipped) {
  // An empty entry replaces the fake registered by SetUp, so the start-up finds nothing to call
  // for this kind.
  EnregistreFabriqueThreadViewer(TThreadViewer::Son, {});
  EnregistreFabriqueThreadViewer(TThreadViewer::Joystick, {});
  DemarrageViewer("", modules_, FenetreNotee);
  EXPECT_EQ(ThreadViewer(TThreadViewer::Son, 0), nullptr);
  EXPECT_NE(ThreadViewer(TThreadViewer::TranspClientSon, 0), nullptr);
  FinViewer();
  for (const std::string& l : Journal) {
    EXPECT_NE(l, "+Son 0");
    // Joystick can be searched anywhere in the line, whether made or deleted. "Son" could not,
    // since it also occurs in "TranspSon" and "MagSon", hence the exact comparison above.
    EXPECT_EQ(l.find("Joystick"), std::string::npos) << l;
  }
  EXPECT_EQ(std::count(Journal.begin(), Journal.end(), "+TranspSon 0"), 1);
}

TEST_F(StartOrderTest, ZoneModeAllocatesAndFreesTheZoneTable) {
  DemarrageViewer("ZONES accueil 3 1101 23", modules_, FenetreNotee);
  // The table lives from the start-up to FinViewer, which must also put the pointer back to null.
  EXPECT_NE(ModeleSites.Zones, nullptr);
  EXPECT_EQ(Modes.ClientZone, 1);
  EXPECT_EQ(Modes.TransfertMinutes, 1);
  FinViewer();
  EXPECT_EQ(ModeleSites.Zones, nullptr);
}

TEST_F(StartOrderTest, StartValuesFromTheFiles) {
  // Both files must be in place before DemarrageViewer, which takes its start values from them.
  inst_.WriteFile("kp9_directx.ini", "1");
  inst_.WriteFile("DONNEES/enregistreurs_v1.dat", EnregistreurOctets("192.0.2.7").str());
  DemarrageViewer("DEBUG", modules_, FenetreNotee);
  EXPECT_EQ(EtatIncrustations.ModeDirectX, 1);
  EXPECT_EQ(Modes.PortVideo, 6000);
  EXPECT_EQ(Modes.PortCaissesLeo, 9000);
  EXPECT_EQ(Modes.ModeDebug, 1);
  FinViewer();
}

// The real program on a small installation: a remote recorder, the stored choices, the
// program's own thread kinds, the real main window; then its close and the tail.
class RealStartTest : public viewer_app_test::ViewerAppTest {
 protected:
  void SetUp() override {
    viewer_app_test::ViewerAppTest::SetUp();
    FermeVerrous(JeuVoies);
    InstalleFabriquesViewer();
    // The program's modules, without the session ones (not installed here); DirectX mode
    // only spares the frame buffers here: no check of the machine's OpenGL.
    modules_ = ModulesFenetreViewer();
    // Really ending the process would end the test run too, so the call is just recorded.
    modules_.TermineProcessus = viewer_app_test::FinEnregistree;
    modules_.PremiereConnexion = [] {};
    modules_.Identification = nullptr;
    modules_.AffichageDirectXPossible = nullptr;
    // DelaisViewer is global: going back to the defaults first drops what an earlier test may have
    // set in the transport delays.
    DelaisViewer.DelaisTransportClient = DelaisTransport{};
    DelaisViewer.DelaisTransportClient.Demarrage = 5;
    DelaisViewer.DelaisTransportClient.AvantBoucle = 5;
    DelaisViewer.DelaisTransportClient.NouvelleCamera = 5;
    DelaisViewer.DelaisTransportClient.AttenteDonnees = 5;
    DelaisViewer.DelaisDecodageClient.Demarrage = 5;
    DelaisViewer.DelaisDecodageClient.AttenteDemarrage = 5;
    DelaisViewer.DelaisDecodageClient.Repos = 5;
    DelaisViewer.DelaisDecodageClient.Destructeur = 0;
    DelaisViewer.DelaisRecupMagnetoADSL.Demarrage = 5;
    DelaisViewer.DelaisRecupMagnetoADSL.PauseCourte = 5;
    DelaisViewer.DelaisRecupMagnetoADSL.Repos = 5;
    inst_.WriteFile("kp9_directx.ini", "1");
    inst_.WriteFile("DONNEES/reseau.adsl", "0");
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat", EnregistreurOctets("192.0.2.7").str());
    FauxProgramme("Derevevuzed");
  }
};

TEST_F(RealStartTest, StartsRunsAndStopsInOrder) {
  DemarrageViewer("DIRECT", modules_, CreeLecteurPrincipale);
  // Fatal, because the rest of the test goes through this pointer.
  ASSERT_NE(LecteurPrincipale, nullptr);
  EXPECT_EQ(Etat.ModeLive, 1);
  for (int v = 0; v < 17; ++v) {
    EXPECT_NE(ThreadsDirect.ThTransport[v], nullptr) << v;
    EXPECT_NE(ThreadsDirect.ThDecode[v], nullptr) << v;
  }
  for (int t = 0; t < 16; ++t) EXPECT_NE(ThreadsLecture.ThRecup[t], nullptr) << t;
  EXPECT_NE(ThreadViewer(TThreadViewer::CpuVisu, 0), nullptr);
  // The threads read the viewer's own values.
  const EnvironnementTransport env = ThreadsDirect.ThTransport[0]->Environnement();
  EXPECT_EQ(env.PortVideo, 6000);
  EXPECT_EQ(env.FluiditeMjpeg, 3);
  EXPECT_TRUE(ThreadsDirect.ThDecode[0]->Environnement().DemarrageTermine);
  EXPECT_EQ(ArgumentsDe("Derevevuzed"), "");
  // The sound outputs take their short blocks once "Live Temps R\xE9el" is ticked.
  auto* son = dynamic_cast<TH_Son*>(ThreadViewer(TThreadViewer::Son, 0));
  auto* tempsReel = viewer_app_test::Composant<QCheckBox>(*LecteurPrincipale, "CaseSonTempsReel");
  ASSERT_NE(son, nullptr);
  ASSERT_NE(tempsReel, nullptr);
  EXPECT_FALSE(son->Environnement().SonTempsReel);
  // Ticked, then unticked: the thread's value has to follow the box both ways, so Environnement()
  // must give the current state and not one kept from when the thread was made.
  tempsReel->click();
  EXPECT_TRUE(son->Environnement().SonTempsReel);
  tempsReel->click();
  EXPECT_FALSE(son->Environnement().SonTempsReel);

  bool fin = false;
  // The callback writes to a local variable, so it must run before the test returns. The check
  // right after Close() expects it to have run by then.
  LecteurPrincipale->ApresFermeture = [&] { fin = true; };
  Etat.FermetureEnCours = 1;  // closed by the program itself: no stop question
  LecteurPrincipale->Close();
  EXPECT_TRUE(fin);
  // Closing the window already raises the general stop, before FinViewer deletes the threads and
  // the window.
  EXPECT_EQ(ArretGeneral, 1);
  EXPECT_TRUE(inst_.Exists("DONNEES/all_visu.ini"));
  FinViewer();
  EXPECT_EQ(LecteurPrincipale, nullptr);
  for (int v = 0; v < 17; ++v) {
    // No pointer to a deleted thread may stay in the shared tables.
    EXPECT_EQ(ThreadsDirect.ThTransport[v], nullptr);
    EXPECT_EQ(ThreadsDirect.ThDecode[v], nullptr);
  }
  for (int t = 0; t < 16; ++t) EXPECT_EQ(ThreadsLecture.ThRecup[t], nullptr);
  EXPECT_EQ(JeuVoies.Verrou(0), -1);
}

}  // namespace
