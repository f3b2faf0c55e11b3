#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "suite/passwords.h"
#include "suite/records/recorder.h"
#include "suite/records/user.h"
#include "suite/startup_load.h"
#include "suite/store.h"
#include "suite/traces.h"
#include "settings/engine/open_pages.h"
#include "settings/window/about.h"
#include "settings/window/language.h"
#include "settings/window/login.h"
#include "settings/window/reglage.h"
#include "settings/window/winmain.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using plat::dialogs::IDOK;
using plat::text::FromQString;
using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;

namespace {

using window_tests::Enfant;
using window_tests::Pilote;
using window_tests::Visible;

// Texts of the language file the dialogs take (code page 1252 once read).
const char* const kLangue =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<langues>\n"
    "  <libelle><id>90</id><fr>Identification</fr><en>Login</en></libelle>\n"
    "  <libelle><id>99</id><fr>Valider</fr><en>Confirm</en></libelle>\n"
    "  <libelle><id>152</id><fr>Fermer</fr><en>Close</en></libelle>\n"
    "  <libelle><id>239</id><fr>Annuler</fr><en>Cancel</en></libelle>\n"
    "  <libelle><id>249</id><fr>Version du fichier :</fr><en>File version:</en></libelle>\n"
    "  <libelle><id>250</id><fr>\xC3\x80 propos</fr><en>About</en></libelle>\n"
    "  <libelle><id>251</id><fr>Logiciel :</fr><en>Software:</en></libelle>\n"
    "  <libelle><id>252</id><fr>Version :</fr><en>Version:</en></libelle>\n"
    "  <libelle><id>253</id><fr>Soci\xC3\xA9t\xC3\xA9 :</fr><en>Company:</en></libelle>\n"
    "  <message><id>1</id><fr>Choisissez votre nom et tapez votre mot de passe</fr></message>\n"
    "  <message><id>20</id><fr>Mot de passe incorrect</fr><en>Wrong password</en></message>\n"
    "</langues>\n";

void Traite(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One attempt: choose the entry, type the password, confirm with the OK button or Enter.
struct Essai {
  int entree;
  std::string motDePasse;
  bool parEntree = false;
};

void Tente(TFormLogin* f, const Essai& e) {
  f->ComboBoxLogin->setCurrentIndex(e.entree);
  f->EditMdp->clear();
  QTest::keyClicks(f->EditMdp, QString::fromLatin1(e.motDePasse.c_str()));
  if (e.parEntree) {
    QTest::keyClick(f->EditMdp, Qt::Key_Return);
  } else {
    QTest::mouseClick(Enfant<TQSBouton>(f, "ButtonOk"), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, 5));
  }
}

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.WriteFile("langue/multilingue.xml", kLangue);
    EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
    ASSERT_TRUE(InitialiseRepertoires());
    ASSERT_TRUE(InitialiseParametres());
    Dossiers.LangueInterface = "Francais";
    ASSERT_TRUE(TLecteurLangue().ChargeMultilingue(Dossiers.RepExe));
    TableUtilisateurs.NbUtilisateurs = 0;
    Dossiers.AdministrateurConnecte = false;
    LookCommun.LookNom.clear();
  }
  void TearDown() override {
    if (FormReglage != nullptr) plat::DestroyForm(FormReglage);
    FormReglage = nullptr;
  }

  // A user whose password field holds the scrambled form of the clear text.
  void Ajoute(const char* login, const std::string& clair, bool administrateur) {
    TParamUtilisateur& u = TableUtilisateurs.ParamUtilisateurs[TableUtilisateurs.NbUtilisateurs];
    u = TParamUtilisateur{};
    u.IdUtilisateur = static_cast<std::uint32_t>(TableUtilisateurs.NbUtilisateurs + 1);
    plat::text::CopyField(u.Login, login);
    char champ[kTailleChampMotDePasse] = {};
    std::memcpy(champ, clair.data(), std::min(clair.size(), sizeof champ));
    ChiffreMotDePasse(champ, u.MotDePasse);
    u.MotDePasseChiffre = 1;
    u.Administrer = administrateur ? 1 : 0;
    ++TableUtilisateurs.NbUtilisateurs;
  }

  // Shows the dialog through the main window's hook and runs the attempts in it; the
  // number of attempts made before it closed (-1 when it never showed).
  int Dialogue(const std::vector<Essai>& essais) {
    int faits = -1;
    Pilote<TFormLogin> pilote([&](TFormLogin* f) {
      faits = 0;
      for (const Essai& e : essais) {
        if (!f->isVisible()) break;
        Tente(f, e);
        ++faits;
      }
    });
    DialogueLogin(nullptr);
    EXPECT_TRUE(pilote.Fait());
    EXPECT_EQ(Visible<TFormLogin>(), nullptr);
    return faits;
  }

  TempInstallation inst;
  ScriptedBoxes boxes;
};

using Connexion = Fixture;

TEST_F(Connexion, OffersTheAdministratorsInTableOrderWithTheLanguageTexts) {
  Ajoute("jean", "a", true);
  Ajoute("paul", "p", false);
  Ajoute("Marie", "m", true);
  Ajoute("jean", "b", true);
  QPointer<TFormLogin> f = plat::NewForm<TFormLogin>(nullptr);
  std::vector<std::string> logins;
  for (int i = 0; i < f->ComboBoxLogin->count(); ++i) {
    logins.push_back(FromQString(f->ComboBoxLogin->itemText(i)));
  }
  EXPECT_EQ(logins, (std::vector<std::string>{"jean", "Marie", "jean"}));
  EXPECT_EQ(f->ComboBoxLogin->currentIndex(), 0);
  EXPECT_FALSE(f->ComboBoxLogin->isEditable());
  EXPECT_EQ(f->EditMdp->echoMode(), QLineEdit::Password);
  EXPECT_EQ(f->NbEchecsLogin, 0);
  EXPECT_EQ(f->Caption(), "Identification");
  EXPECT_EQ(FromQString(Enfant<QLabel>(f, "LabelLogin")->text()),
            "Choisissez votre nom et tapez votre mot de passe");
  EXPECT_EQ(Enfant<TQSBouton>(f, "ButtonOk")->Caption(), "Valider");
  EXPECT_EQ(Enfant<TQSBouton>(f, "ButtonCancel")->Caption(), "Annuler");
  for (const char* nom : {"PanelFenetreSaisie", "PanelTitre", "PanelButtons"}) {
    EXPECT_NE(f->findChild<TPanel*>(nom), nullptr) << nom;
  }
  EXPECT_NE(f->findChild<QLabel*>("LabelForm"), nullptr);

  if (const char* png = std::getenv("KP_LOGIN_PNG")) {
    f->Show();
    QTest::keyClicks(f->EditMdp, "secret");
    Traite(20);
    f->grab().save(QString::fromLocal8Bit(png));
  }
  plat::DestroyForm(f);
}

TEST_F(Connexion, AttemptsAndOutcome) {
  const std::string vingt = "abcdefghij0123456789";
  const struct Cas {
    const char* nom;
    std::vector<std::tuple<const char*, std::string, bool>> utilisateurs;
    std::vector<Essai> essais;
    bool admis;
    int refus;  // boxes shown, one per refused attempt
  } cas[] = {
      {"right password", {{"jean", "secret", true}}, {{0, "secret"}}, true, 0},
      {"right password by Enter", {{"jean", "secret", true}}, {{0, "secret", true}}, true, 0},
      {"wrong password", {{"jean", "secret", true}}, {{0, "secrez"}}, false, 1},
      {"case of the password", {{"jean", "secret", true}}, {{0, "Secret"}}, false, 1},
      {"second user of the same login",
       {{"jean", "a", true}, {"jean", "b", true}},
       {{0, "b"}},
       true,
       0},
      {"same login without the right",
       {{"jean", "a", true}, {"jean", "pasadmin", false}},
       {{0, "pasadmin"}},
       false,
       1},
      {"another administrator's password",
       {{"jean", "a", true}, {"marie", "m", true}},
       {{0, "m"}},
       false,
       1},
      {"twenty characters", {{"jean", vingt, true}}, {{0, vingt}}, true, 0},
      {"one character more", {{"jean", vingt, true}}, {{0, vingt + "X"}}, false, 1},
      {"empty password", {{"jean", "", true}}, {{0, ""}}, true, 0},
      {"second attempt", {{"jean", "secret", true}}, {{0, "non"}, {0, "secret"}}, true, 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TableUtilisateurs.NbUtilisateurs = 0;
    Dossiers.AdministrateurConnecte = false;
    for (const auto& [login, mdp, admin] : c.utilisateurs) Ajoute(login, mdp, admin);
    const std::size_t avant = boxes.Shown().size();
    for (int k = 0; k < c.refus; ++k) boxes.Answer(IDOK);
    // Refusals leave the dialog open: the test cancels it afterwards.
    std::vector<Essai> essais = c.essais;
    int faits = -1;
    Pilote<TFormLogin> pilote([&](TFormLogin* f) {
      faits = 0;
      for (const Essai& e : essais) {
        Tente(f, e);
        ++faits;
      }
      EXPECT_EQ(f->NbEchecsLogin, c.refus);
      EXPECT_EQ(f->isVisible(), !c.admis);
      if (!c.admis) {
        // The typed password is left as it was.
        EXPECT_EQ(FromQString(f->EditMdp->text()), essais.back().motDePasse);
        f->ButtonCancelClick();
      }
    });
    DialogueLogin(nullptr);
    EXPECT_EQ(faits, static_cast<int>(essais.size()));
    EXPECT_EQ(Dossiers.AdministrateurConnecte, c.admis);
    ASSERT_EQ(boxes.Shown().size() - avant, static_cast<std::size_t>(c.refus));
    for (std::size_t k = avant; k < boxes.Shown().size(); ++k) {
      EXPECT_EQ(boxes.Shown()[k].text, "Mot de passe incorrect");
      EXPECT_EQ(boxes.Shown()[k].caption, "Identification");
      EXPECT_EQ(boxes.Shown()[k].flags, plat::dialogs::MB_OK);
    }
  }
}

TEST_F(Connexion, ThirdRefusalClosesAndNoPasswordIsShownOrLogged) {
  Ajoute("jean", "secret", true);
  for (int k = 0; k < 3; ++k) boxes.Answer(IDOK);
  const int faits =
      Dialogue({{0, "mauvais1"}, {0, "mauvais2"}, {0, "mauvais3", true}, {0, "secret"}});
  EXPECT_EQ(faits, 3);  // closed by the third refusal: the fourth attempt never came
  EXPECT_FALSE(Dossiers.AdministrateurConnecte);
  ASSERT_EQ(boxes.Shown().size(), 3u);
  const std::string journal = testing_support::ReadAll(CheminJournal());
  for (const char* secret : {"secret", "mauvais"}) {
    for (const auto& b : boxes.Shown()) {
      EXPECT_EQ(b.text.find(secret), std::string::npos);
      EXPECT_EQ(b.caption.find(secret), std::string::npos);
    }
    EXPECT_EQ(journal.find(secret), std::string::npos);
  }
}

TEST_F(Connexion, WithoutAnyAdministratorOkOnlyBeeps) {
  for (const bool avecUtilisateur : {false, true}) {
    SCOPED_TRACE(avecUtilisateur ? "no administrator" : "empty table");
    TableUtilisateurs.NbUtilisateurs = 0;
    if (avecUtilisateur) Ajoute("paul", "p", false);
    const int bips = boxes.Beeps();
    Pilote<TFormLogin> pilote([&](TFormLogin* f) {
      EXPECT_EQ(f->ComboBoxLogin->count(), 0);
      EXPECT_EQ(f->ComboBoxLogin->currentIndex(), -1);
      QTest::keyClicks(f->EditMdp, "p");
      f->ButtonOkClick();
      QTest::keyClick(f->ComboBoxLogin, Qt::Key_Return);
      EXPECT_TRUE(f->isVisible());
      EXPECT_EQ(f->NbEchecsLogin, 0);
      QTest::keyClick(f->EditMdp, Qt::Key_Escape);  // Escape cancels
    });
    DialogueLogin(nullptr);
    EXPECT_TRUE(pilote.Fait());
    EXPECT_EQ(boxes.Beeps() - bips, 2);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(Dossiers.AdministrateurConnecte);
  }
}

TEST_F(Connexion, MainWindowAsksTheDialogThenOpensOrClosesItself) {
  TModulesReglage modules = window_tests::ModulesEssai();
  modules.DialogueLogin = DialogueLogin;
  for (const bool bon : {true, false}) {
    SCOPED_TRACE(bon ? "right password" : "three refusals");
    TableUtilisateurs.NbUtilisateurs = 0;
    Ajoute("jean", "secret", true);
    if (!bon) {
      for (int k = 0; k < 3; ++k) boxes.Answer(IDOK);
    }
    bool vuProprietaire = false;
    Pilote<TFormLogin> pilote([&](TFormLogin* f) {
      vuProprietaire = f->Owner() == FormReglage && FormReglage != nullptr;
      for (int k = 0; k < (bon ? 1 : 3); ++k) Tente(f, {0, bon ? "secret" : "faux"});
    });
    // The command line gives the typed password, not the stored form: no login from it.
    EtatProgramme.ArgumentsLigneCommande = {"jean", "secret"};
    FormReglage = plat::NewForm<TFenetreReglage>(nullptr, modules);
    FormReglage->Show();
    EXPECT_TRUE(pilote.Fait());
    EXPECT_TRUE(vuProprietaire);
    EXPECT_EQ(Dossiers.AdministrateurConnecte, bon);
    EXPECT_EQ(FormReglage->TimerAutoClose->isActive(), !bon);
    FormReglage->TimerAutoClose->stop();
    plat::DestroyForm(FormReglage);
    FormReglage = nullptr;
  }
}

using APropos = Fixture;

TEST_F(APropos, ShowsTheProgramsVersionBlockAndTheRecorderVersion) {
  // The recorder version text, written by hand at its offset in the recorder record: 21 bytes
  // without a terminating zero, followed by other bytes that are not part of it.
  char* enregistreur = reinterpret_cast<char*>(&TableEnregistreurs.ParamEnregistreurs[0]);
  std::memcpy(enregistreur + 3352, "V7.12 build 20240115X", 21);
  std::memset(enregistreur + 3373, 'Z', 4);
  LookCommun.LookCouleurFond = 0x00336699;

  QPointer<TFormAProposDe> f = plat::NewForm<TFormAProposDe>(nullptr);
  EXPECT_TRUE(PagesOuvertes.FormAProposDeOuverte);
  auto texte = [&](const char* nom) { return FromQString(Enfant<QLabel>(f, nom)->text()); };
  EXPECT_EQ(f->Caption(), "\xC0 propos");
  EXPECT_EQ(texte("LabelForm"), "\xC0 propos");
  EXPECT_EQ(texte("LabelLogiciel"), "Logiciel :");
  EXPECT_EQ(texte("LabelNoVersion"), "Version :");
  EXPECT_EQ(texte("LabelFileVersion"), "Version du fichier :");
  EXPECT_EQ(texte("LabelOrganisation"), "Soci\xE9t\xE9 :");
  EXPECT_EQ(texte("LabelVersionEnregistreur"), "Version enregistreur :");
  EXPECT_EQ(Enfant<TQSBouton>(f, "ButtonOk")->Caption(), "Fermer");
  // The block linked into this test program.
  EXPECT_EQ(texte("LabelInfoLogiciel"), "R\xE9glages KP9 (essai)");
  EXPECT_EQ(texte("LabelInfoNoVersion"), "4.5.0.0");
  EXPECT_EQ(texte("LabelInfoFileVersion"), "4.5.6.7 essai");
  EXPECT_EQ(texte("LabelInfoOrganisation"), "Soci\xE9t\xE9 d'essai");
  EXPECT_EQ(texte("LabelInfoVersionEnregistreur"), "V7.12 build 20240115X");
  EXPECT_FALSE(Enfant<QLabel>(f, "LabelOrganisation")->isHidden());
  EXPECT_FALSE(Enfant<QLabel>(f, "LabelInfoOrganisation")->isHidden());
  EXPECT_EQ(Enfant<TPanel>(f, "PanelFenetreSaisie")->Color(), 0x00336699);
  plat::DestroyForm(f);
  EXPECT_FALSE(PagesOuvertes.FormAProposDeOuverte);
}

TEST_F(APropos, LookTitleReplacesTheSoftwareAndHidesTheOrganisation) {
  LookCommun.LookNom = "Mon site";
  QPointer<TFormAProposDe> f = plat::NewForm<TFormAProposDe>(nullptr);
  EXPECT_EQ(FromQString(f->LabelInfoLogiciel->text()), "Mon site");
  EXPECT_TRUE(f->LabelOrganisation->isHidden());
  EXPECT_TRUE(f->LabelInfoOrganisation->isHidden());
  EXPECT_EQ(FromQString(f->LabelInfoNoVersion->text()), "4.5.0.0");
  plat::DestroyForm(f);
}

TEST_F(APropos, EnterEscapeAndOkClose) {
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    Pilote<TFormAProposDe> pilote([k](TFormAProposDe* f) {
      EXPECT_TRUE(PagesOuvertes.FormAProposDeOuverte);
      QTest::keyClick(f, Qt::Key_A);  // other keys do nothing
      EXPECT_TRUE(f->isVisible());
      if (k == 0) QTest::keyClick(f, Qt::Key_Return);
      if (k == 1) QTest::keyClick(f, Qt::Key_Escape);
      if (k == 2) QTest::mouseClick(f->ButtonOk, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    });
    AfficheAProposDe(nullptr);
    EXPECT_TRUE(pilote.Fait());
    EXPECT_EQ(Visible<TFormAProposDe>(), nullptr);
    EXPECT_FALSE(PagesOuvertes.FormAProposDeOuverte);
  }
}

}  // namespace
