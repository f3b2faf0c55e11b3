/*
 * Checks how the viewer registers its window messages, posts them and takes them, between windows
 * of this process and from another program. A case registers the ids, opens FenetreTest windows
 * that record what their tables are given, posts from here or through the separate poster program,
 * then runs the Qt event loop until the messages have arrived. The ids live in the global
 * IdsMessages and are 0 until registered, so registration has to come before the windows whose
 * tables use them. The last cases need neither windows nor event loop: they call the message table
 * and the parameter readers directly.
 */
#include "viewer/core/window_messages.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/installation.h"
#include "tests/support/wait.h"

namespace {

using plat::msg::WindowHandle;

// Ties a spelling to the field that receives its id. The list below does not depend on
// MessagesFenetre, so a changed name, field or order there makes the comparison fail.
struct Nom {
  const char* nom;
  std::uint32_t TIdsMessagesFenetre::*id;
};

// The names as the other programs spell them, in registration order.
const std::vector<Nom> kNoms = {
    {"OrvaleKp9WM_ARRET_URGENT", &TIdsMessagesFenetre::OrvaleKp9WM_ARRET_URGENT},
    {"OrvaleKp9WM_MAG_MESURES", &TIdsMessagesFenetre::OrvaleKp9WM_MAG_MESURES},
    {"OrvaleKp9WM_NEW_MESURES", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_MESURES},
    {"OrvaleKp9WM_NEW_CLAVIER", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_CLAVIER},
    {"OrvaleKp9WM_MAG_CLAVIER", &TIdsMessagesFenetre::OrvaleKp9WM_MAG_CLAVIER},
    {"OrvaleKp9WM_FIN_DE_CAISSES", &TIdsMessagesFenetre::OrvaleKp9WM_FIN_DE_CAISSES},
    {"OrvaleKp9WM_NEW_CAISSES", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_CAISSES},
    {"OrvaleKp9WM_FIN_DE_FILM", &TIdsMessagesFenetre::OrvaleKp9WM_FIN_DE_FILM},
    {"OrvaleKp9WM_LANCE_LECTEUR", &TIdsMessagesFenetre::OrvaleKp9WM_LANCE_LECTEUR},
    {"OrvaleKp9WM_LANCE_REDIRORURAZUR", &TIdsMessagesFenetre::OrvaleKp9WM_LANCE_REDIRORURAZUR},
    {"OrvaleKp9WM_NEW_BMP", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_BMP},
    {"OrvaleKp9WM_FIN_DE_ENREG", &TIdsMessagesFenetre::OrvaleKp9WM_FIN_DE_ENREG},
    {"OrvaleKp9WM_NEW_INDICE_PTZ", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_INDICE_PTZ},
    {"OrvaleKp9WM_FIN_DE_VIGNETTE", &TIdsMessagesFenetre::OrvaleKp9WM_FIN_DE_VIGNETTE},
    {"OrvaleKp9WM_NEW_VIGNETTE", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_VIGNETTE},
    {"OrvaleKp9WM_LACHE_VIGNETTE", &TIdsMessagesFenetre::OrvaleKp9WM_LACHE_VIGNETTE},
    {"OrvaleKp9WM_FIN_DE_VISU", &TIdsMessagesFenetre::OrvaleKp9WM_FIN_DE_VISU},
    {"OrvaleKp9WM_MOVE_ZOOM", &TIdsMessagesFenetre::OrvaleKp9WM_MOVE_ZOOM},
    {"OrvaleKp9WM_INFO_ENREG", &TIdsMessagesFenetre::OrvaleKp9WM_INFO_ENREG},
    {"OrvaleKp9WM_INFO_ALARME", &TIdsMessagesFenetre::OrvaleKp9WM_INFO_ALARME},
    {"OrvaleKp9WM_REDEMARRE_VISU", &TIdsMessagesFenetre::OrvaleKp9WM_REDEMARRE_VISU},
    {"OrvaleKp9WM_DISPATCH_AL", &TIdsMessagesFenetre::OrvaleKp9WM_DISPATCH_AL},
    {"OrvaleKp9WM_DISPATCH_FIN", &TIdsMessagesFenetre::OrvaleKp9WM_DISPATCH_FIN},
    {"OrvaleKp9WM_MY_HWND", &TIdsMessagesFenetre::OrvaleKp9WM_MY_HWND},
    {"OrvaleKp9WM_FERME_PTZ", &TIdsMessagesFenetre::OrvaleKp9WM_FERME_PTZ},
    {"OrvaleKp9WM_RELOAD", &TIdsMessagesFenetre::OrvaleKp9WM_RELOAD},
    {"OrvaleKp9WM_DISPLAY", &TIdsMessagesFenetre::OrvaleKp9WM_DISPLAY},
    {"OrvaleKp9WM_MAG_CAISSES", &TIdsMessagesFenetre::OrvaleKp9WM_MAG_CAISSES},
    {"OrvaleKp9WM_NEW_OMC", &TIdsMessagesFenetre::OrvaleKp9WM_NEW_OMC},
    {"OrvaleKp9WM_MAG_OMC", &TIdsMessagesFenetre::OrvaleKp9WM_MAG_OMC},
    {"OrvaleKp9WM_ARRET_DEMANDE", &TIdsMessagesFenetre::OrvaleKp9WM_ARRET_DEMANDE},
};

// Runs the event loop until pred holds or timeoutMs has passed.
bool RunUntil(const std::function<bool()>& pred,
              int timeoutMs = testing_support::kLongWaitMs) {
  QEventLoop loop;
  QTimer check;
  // The timer fires inside the loop, on the thread that called RunUntil, so pred can read what
  // handlers of that thread have recorded without a lock.
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (pred()) loop.quit();
  });
  check.start(1);
  // With loop as the context object, a shot still pending is dropped when loop is destroyed, so an
  // early return leaves no timer behind.
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  // A condition that already holds costs no wait. The result comes from asking pred once more, not
  // from how the loop ended, so a condition met right at the timeout still counts.
  if (!pred()) loop.exec();
  return pred();
}

// Lets the event loop deliver whatever is already on its way.
void Settle() {
  // The predicate never holds, so this takes the full 30 ms. It is used before checks that nothing
  // more, or nothing at all, has arrived.
  RunUntil([] { return false; }, 30);
}

struct Sortie {
  // Stays -1 when the pipe or the process could not be created, or when the process was ended by a
  // signal.
  int code = -1;
  std::string texte;
};

// Runs the poster with the arguments to its end; its exit code and standard output.
Sortie Poste(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {POSTER_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // These pointers refer to the strings in argv, which must not be changed from here to execv.
  // execv also needs the null pointer that closes the list.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  int tube[2];
  Sortie s;
  if (pipe(tube) != 0) return s;
  const pid_t pid = fork();
  if (pid == 0) {
    // Only standard output goes into the pipe. Both original ends are closed afterwards, so the
    // started program holds no extra copy of them.
    dup2(tube[1], 1);
    close(tube[0]);
    close(tube[1]);
    execv(cargv[0], cargv.data());
    // Reached only when execv has failed. _exit is used because the child is a copy of the test
    // process: exit would run that process's exit handlers and flush its buffered output a second
    // time.
    _exit(127);
  }
  // The parent has to give up its write end before reading, or read would never report the end of
  // the output and the loop would hang. After a failed fork no writer is left, so the loop ends at
  // once.
  close(tube[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(tube[0], buf, sizeof buf)) > 0) s.texte.append(buf, static_cast<size_t>(n));
  close(tube[0]);
  int status = 0;
  // The output is read to its end before this wait; in the other order a program that fills the
  // pipe would block on writing while this process waits for it to finish.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    s.code = WEXITSTATUS(status);
  }
  return s;
}

// One message as a handler sees it, w unsigned and l signed. The default comparison lets a case
// compare whole lists, order included.
struct Recu {
  std::uint32_t msg;
  std::uint32_t w;
  std::int32_t l;
  bool operator==(const Recu&) const = default;
};

// A viewer window whose table records the messages it is given and takes them.
struct FenetreTest {
  explicit FenetreTest(const std::string& titre, std::vector<std::uint32_t> ids) : fenetre(titre) {
    for (std::uint32_t id : ids) {
      // The handler keeps this, so the object must stay where it was constructed. Ajoute refuses
      // id 0, so creating the window before the registration fails here.
      EXPECT_TRUE(fenetre.Table().Ajoute(id, [this, id](std::uint32_t w, std::int32_t l) {
        recus.push_back({id, w, l});
        if (QThread::currentThread() != qApp->thread()) horsThreadPrincipal = true;
        return true;
      }));
    }
  }
  FenetreMessages fenetre;
  std::vector<Recu> recus;
  bool horsThreadPrincipal = false;
};

class WindowMessagesTest : public ::testing::Test {
 protected:
  // The ids of an earlier case were registered on its own bus folder, gone with it: each case
  // starts unregistered, as the process does.
  void SetUp() override { IdsMessages = TIdsMessagesFenetre{}; }
  void TearDown() override { SetUp(); }
  testing_support::TempInstallation inst_;  // its own bus folder
};

TEST_F(WindowMessagesTest, EveryNameIsRegisteredInOrderWithItsExactSpelling) {
  // Checked first because the loops below use positions of kNoms as indexes into MessagesFenetre.
  ASSERT_EQ(MessagesFenetre.size(), kNoms.size());
  for (const MessageFenetre& m : MessagesFenetre) EXPECT_EQ(IdsMessages.*m.id, 0u) << m.nom;

  EnregistreMessagesRedirorurazur();
  std::set<std::uint32_t> vus;
  for (std::size_t i = 0; i < kNoms.size(); ++i) {
    EXPECT_STREQ(MessagesFenetre[i].nom, kNoms[i].nom);
    EXPECT_EQ(MessagesFenetre[i].id, kNoms[i].id) << kNoms[i].nom;
    const std::uint32_t id = IdsMessages.*kNoms[i].id;
    EXPECT_GE(id, plat::msg::kFirstRegisteredMessage) << kNoms[i].nom;
    // insert reports false for a value already in the set, so two names sharing an id fail here.
    EXPECT_TRUE(vus.insert(id).second) << kNoms[i].nom;
  }
  // The settings program's message is not the viewer's.
  EXPECT_EQ(vus.count(plat::msg::RegisterWindowMessage("OrvaleKp9WM_ZOROVIDI_GETFOCUS")), 0u);

  // A second registration keeps every id.
  std::vector<std::uint32_t> avant;
  for (const Nom& n : kNoms) avant.push_back(IdsMessages.*n.id);
  // The ids came from EnregistreMessagesRedirorurazur; this second entry point has to arrive at
  // the same ones.
  EnregistreMessagesFenetre();
  for (std::size_t i = 0; i < kNoms.size(); ++i) EXPECT_EQ(IdsMessages.*kNoms[i].id, avant[i]);
}

TEST_F(WindowMessagesTest, IdsAreThoseAnotherProgramGets) {
  // The other program registers first, in the reverse order: the ids do not depend on it.
  std::vector<std::string> args = {"--id"};
  for (auto it = kNoms.rbegin(); it != kNoms.rend(); ++it) args.push_back(it->nom);
  const Sortie s = Poste(args);
  ASSERT_EQ(s.code, 0);

  EnregistreMessagesFenetre();
  std::istringstream lignes(s.texte);
  // The poster prints one number for each name, in the order of its arguments, so the names are
  // walked backwards here as well.
  for (auto it = kNoms.rbegin(); it != kNoms.rend(); ++it) {
    std::uint32_t id = 0;
    ASSERT_TRUE(lignes >> id) << it->nom;
    EXPECT_EQ(id, IdsMessages.*it->id) << it->nom;
  }
}

TEST_F(WindowMessagesTest, BroadcastFromOutsideReachesEveryViewerWindowOnTheMainThread) {
  EnregistreMessagesFenetre();
  // Two viewers on one workstation: both main windows get every broadcast.
  const std::vector<std::uint32_t> ids = {
      IdsMessages.OrvaleKp9WM_DISPATCH_AL, IdsMessages.OrvaleKp9WM_INFO_ENREG,
      IdsMessages.OrvaleKp9WM_INFO_ALARME, IdsMessages.OrvaleKp9WM_LACHE_VIGNETTE,
      IdsMessages.OrvaleKp9WM_RELOAD};
  FenetreTest a("Redirorurazur", ids);
  FenetreTest b("Redirorurazur", ids);
  ASSERT_NE(a.fenetre.Handle(), 0u);
  ASSERT_NE(b.fenetre.Handle(), 0u);

  struct Cas {
    std::vector<std::string> args;
    Recu attendu;
  };
  const std::vector<Cas> cas = {
      {{"OrvaleKp9WM_DISPATCH_AL", "4008", "42"}, {IdsMessages.OrvaleKp9WM_DISPATCH_AL, 4008, 42}},
      {{"OrvaleKp9WM_INFO_ENREG", "17", "0x10019"},
       {IdsMessages.OrvaleKp9WM_INFO_ENREG, 17, 0x10019}},
      {{"OrvaleKp9WM_INFO_ALARME", "17", "1"}, {IdsMessages.OrvaleKp9WM_INFO_ALARME, 17, 1}},
      // Negative screen points survive the unsigned wParam.
      {{"OrvaleKp9WM_LACHE_VIGNETTE", "0xFFFFFF9C", "-50"},
       {IdsMessages.OrvaleKp9WM_LACHE_VIGNETTE, 0xFFFFFF9Cu, -50}},
      // Parameters are 32-bit: what a wider poster puts above them is not seen.
      {{"OrvaleKp9WM_INFO_ENREG", "0x100000011", "0x100000019"},
       {IdsMessages.OrvaleKp9WM_INFO_ENREG, 0x11, 0x19}},
      {{"OrvaleKp9WM_RELOAD"}, {IdsMessages.OrvaleKp9WM_RELOAD, 0, 0}},
      // Not in the windows' tables: no handler runs.
      {{"OrvaleKp9WM_NEW_CAISSES", "5"}, {0, 0, 0}},
  };
  std::vector<Recu> attendus;
  for (const Cas& c : cas) {
    // Poste blocks this thread until the poster has ended. Handlers that run on this thread
    // therefore get their messages only once RunUntil starts the loop.
    ASSERT_EQ(Poste(c.args).code, 0) << c.args[0];
    // The row with msg 0 is posted like the others but adds nothing to the expected list, so if it
    // were recorded by either window the comparison would fail.
    if (c.attendu.msg != 0) attendus.push_back(c.attendu);
  }
  ASSERT_TRUE(RunUntil(
      [&] { return a.recus.size() >= attendus.size() && b.recus.size() >= attendus.size(); }));
  // The wait above ends as soon as enough messages are there. The extra time lets a surplus one
  // arrive, so the equality below also excludes duplicates.
  Settle();
  EXPECT_EQ(a.recus, attendus);
  EXPECT_EQ(b.recus, attendus);
  EXPECT_FALSE(a.horsThreadPrincipal);
  EXPECT_FALSE(b.horsThreadPrincipal);

  // 0x10019 has 1 in its upper half, which makes it valid, and 0x19 = 25 in its lower half, the
  // rate. Entry 4 arrived as 0x19 alone and so is not valid.
  const ParamsInfoEnreg enreg = LitInfoEnreg(attendus[1].w, attendus[1].l);
  EXPECT_EQ(enreg.idCamera, 17);
  EXPECT_TRUE(enreg.valide);
  EXPECT_EQ(enreg.cadence, 25);
  EXPECT_FALSE(LitInfoEnreg(attendus[4].w, attendus[4].l).valide);
  // The poster sent 0xFFFFFF9C, which is -100 when read as a signed 32-bit number.
  EXPECT_EQ(LitLacheVignette(attendus[3].w, attendus[3].l), (PointEcran{-100, -50}));
}

TEST_F(WindowMessagesTest, DisplayTimerThumbnailPostReachesOnlyTheVignetteWindow) {
  EnregistreMessagesFenetre();
  // This window takes the same message as the thumbnail window, so its empty list shows that the
  // post was not a broadcast.
  FenetreTest principale("Redirorurazur", {IdsMessages.OrvaleKp9WM_NEW_VIGNETTE});
  {
    // No thumbnail window: nothing is posted, to anybody.
    EXPECT_FALSE(PosteNouvelleVignetteAffichage(true));
    Settle();
    EXPECT_TRUE(principale.recus.empty());
  }
  FenetreTest vignette(kTitreVignette, {IdsMessages.OrvaleKp9WM_NEW_VIGNETTE});
  // The three windows listen to the same message and differ in their titles, so the title decides
  // which of them receives the post.
  FenetreTest autre("Vignettes", {IdsMessages.OrvaleKp9WM_NEW_VIGNETTE});
  EXPECT_TRUE(PosteNouvelleVignetteAffichage(true));
  EXPECT_TRUE(PosteNouvelleVignetteAffichage(false));
  ASSERT_TRUE(RunUntil([&] { return vignette.recus.size() >= 2; }));
  Settle();
  // The argument travels in w, true as 1 and false as 0, and the two posts keep their order.
  EXPECT_EQ(vignette.recus, (std::vector<Recu>{{IdsMessages.OrvaleKp9WM_NEW_VIGNETTE, 1, 0},
                                               {IdsMessages.OrvaleKp9WM_NEW_VIGNETTE, 0, 0}}));
  EXPECT_TRUE(principale.recus.empty());
  EXPECT_TRUE(autre.recus.empty());

  // Every other post is a broadcast: the thumbnail's own timer reaches all three.
  EXPECT_EQ(PosteMessageFenetre(IdsMessages.OrvaleKp9WM_NEW_VIGNETTE, 1), 3);
  ASSERT_TRUE(RunUntil([&] { return principale.recus.size() == 1 && autre.recus.size() == 1; }));
}

TEST_F(WindowMessagesTest, ViewerAnnouncementsCarryTheirParametersInOrder) {
  EnregistreMessagesFenetre();
  FenetreTest ecoute(
      "Ecoute", {IdsMessages.OrvaleKp9WM_MY_HWND, IdsMessages.OrvaleKp9WM_FIN_DE_ENREG,
                 IdsMessages.OrvaleKp9WM_DISPATCH_FIN, IdsMessages.OrvaleKp9WM_LACHE_VIGNETTE});
  const WindowHandle h = ecoute.fenetre.Handle();
  AnnonceFenetrePrincipale(h);
  // The two calls together give three messages, one FIN_DE_ENREG and then two DISPATCH_FIN, so the
  // argument changes what is posted.
  AnnonceFinViewer(true);
  AnnonceFinViewer(false);
  PosteLacheVignette({-1280, 300});
  const std::vector<Recu> attendus = {{IdsMessages.OrvaleKp9WM_MY_HWND, h, 0},
                                      {IdsMessages.OrvaleKp9WM_FIN_DE_ENREG, 0, 0},
                                      {IdsMessages.OrvaleKp9WM_DISPATCH_FIN, 0, 0},
                                      {IdsMessages.OrvaleKp9WM_DISPATCH_FIN, 0, 0},
                                      {IdsMessages.OrvaleKp9WM_LACHE_VIGNETTE, 0xFFFFFB00u, 300}};
  ASSERT_TRUE(RunUntil([&] { return ecoute.recus.size() >= attendus.size(); }));
  Settle();
  EXPECT_EQ(ecoute.recus, attendus);
  // -1280 crossed as the unsigned 0xFFFFFB00, and reading it back restores the sign.
  EXPECT_EQ(LitLacheVignette(ecoute.recus[4].w, ecoute.recus[4].l), (PointEcran{-1280, 300}));
}

TEST_F(WindowMessagesTest, UnregisteredMessagesArePostedToNobodyAndTakenByNoTable) {
  // Before the registration every id is 0.
  std::vector<std::uint32_t> vus;
  // A bare window records whatever message it is given, 0 included. FenetreTest could not serve
  // here, because its table refuses id 0.
  plat::msg::MessageWindow brute("Brute", [&](std::uint32_t m, std::uintptr_t, std::intptr_t) {
    vus.push_back(m);
    return true;
  });
  EXPECT_EQ(PosteMessageFenetre(IdsMessages.OrvaleKp9WM_RELOAD), 0);
  AnnonceFinViewer(true);
  EXPECT_FALSE(PosteNouvelleVignetteAffichage(true));
  Settle();
  EXPECT_TRUE(vus.empty());

  TableMessages table;
  int appels = 0;
  // Every unregistered field holds 0, so if the table accepted this id, handlers meant for
  // different messages would all answer to message 0.
  EXPECT_FALSE(table.Ajoute(IdsMessages.OrvaleKp9WM_RELOAD, [&](std::uint32_t, std::int32_t) {
    ++appels;
    return true;
  }));
  EXPECT_FALSE(table.Traite(0, 0, 0));
  EXPECT_EQ(appels, 0);
}

TEST(WindowMessagesTable, TakesOnlyItsMessagesAndHonoursADecliningHandler) {
  TableMessages table;
  std::vector<std::uint32_t> appels;
  EXPECT_TRUE(table.Ajoute(0xC010, [&](std::uint32_t w, std::int32_t) {
    appels.push_back(w);
    return true;
  }));
  EXPECT_TRUE(table.Ajoute(0xC011, [&](std::uint32_t w, std::int32_t) {
    appels.push_back(w);
    return false;  // seen, not handled
  }));
  // A null handler is refused when it is added, so the later Traite of 0xC012 finds nothing to
  // call and returns false.
  EXPECT_FALSE(table.Ajoute(0xC012, nullptr));
  EXPECT_TRUE(table.Traite(0xC010, 1, 0));
  EXPECT_FALSE(table.Traite(0xC011, 2, 0));
  EXPECT_FALSE(table.Traite(0xC012, 3, 0));
  // A handler that stops listening to its own message from inside.
  EXPECT_TRUE(table.Ajoute(0xC013, [&](std::uint32_t w, std::int32_t) {
    appels.push_back(w);
    // The handler removes the very entry it is running from. The call still has to finish, and its
    // true has to come back from Traite.
    table.Retire(0xC013);
    return true;
  }));
  EXPECT_TRUE(table.Traite(0xC013, 4, 0));
  EXPECT_FALSE(table.Contient(0xC013));
  EXPECT_FALSE(table.Traite(0xC013, 5, 0));
  // 2 is listed although its handler declined the message, since declining changes only the result
  // of Traite. 3 never had a handler, and 5 came after the handler had removed itself.
  EXPECT_EQ(appels, (std::vector<std::uint32_t>{1, 2, 4}));
}

TEST(WindowMessagesParams, DispatchAlTypeSiteAndCamera) {
  struct Cas {
    std::uint32_t w;
    std::int32_t l;
    bool multi;
    std::int32_t site, type, camera;
  };
  // In MULTI mode a value from 1000 up holds both parts: site = w / 1000 - 1 and type = w % 1000,
  // so 4008 gives site 3 and type 8. The whole 32 bits have to be used: cut to 16 bits, 66001
  // would become 465 and lose its site.
  const Cas cas[] = {
      {8, 42, false, -1, 8, 42},
      {0x00070001, 3, false, -1, 1, 3},  // single recorder: the low 16 bits only
      {4008, 9, false, -1, 4008, 9},     // no sites outside MULTI mode
      {7, 9, true, -1, 7, 9},            // below 1000: no site
      {1000, 9, true, 0, 0, 9},
      {4008, 9, true, 3, 8, 9},
      {100007, 9, true, 99, 7, 9},  // the 100th site needs more than 16 bits
      {66001, 9, true, 65, 1, 9},
  };
  for (const Cas& c : cas) {
    const ParamsDispatchAl p = LitDispatchAl(c.w, c.l, c.multi);
    EXPECT_EQ(p.site, c.site) << c.w;
    EXPECT_EQ(p.type, c.type) << c.w;
    EXPECT_EQ(p.camera, c.camera) << c.w;
  }
}

TEST(WindowMessagesParams, InfoEnregAndInfoAlarme) {
  // The flag is added as 0x10000 above the rate: 0x10000 + 25 = 0x10019.
  EXPECT_EQ(LParamInfoEnreg(true, 25), 0x10019);
  EXPECT_EQ(LParamInfoEnreg(false, 25), 0x19);
  // With all bits set, the lower half has to come back as the unsigned 65535, not as -1.
  const ParamsInfoEnreg plein = LitInfoEnreg(3, static_cast<std::int32_t>(0xFFFFFFFFu));
  EXPECT_TRUE(plein.valide);
  EXPECT_EQ(plein.cadence, 65535);
  // Here only the lower half is filled; a rate alone, even the largest, does not make the message
  // valid.
  EXPECT_FALSE(LitInfoEnreg(3, 0xFFFF).valide);
  // Any value other than 0 means an alarm, negative ones too.
  EXPECT_TRUE(LitInfoAlarme(12, -1).alarme);
  EXPECT_FALSE(LitInfoAlarme(12, 0).alarme);
  EXPECT_EQ(LitInfoAlarme(12, 0).idCamera, 12);
  // Both readers keep the low 32 bits. Here those are all ones, which is -1 in the signed l; in
  // the unsigned w below, 0x100000005 leaves 5.
  EXPECT_EQ(ParamL(static_cast<std::intptr_t>(0x1FFFFFFFFll)), -1);
  EXPECT_EQ(ParamW(static_cast<std::uintptr_t>(0x100000005ull)), 5u);
}

}  // namespace
