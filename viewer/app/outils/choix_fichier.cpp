/*
 * Lists the saved screens of the data folder and takes one name from the operator, for saving or
 * for opening. The mode is fixed in the constructor through Choix.Sauvegarde; FormCreate reads it
 * to make the combo box editable or not, and BoutonOKClick reads it to decide whether an existing
 * file needs a confirmation. No screen file is read or written here: the dialog leaves a name and
 * a validity mark in Choix.
 */
#include "viewer/app/outils/choix_fichier.h"

#include <dirent.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstring>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/core/site_model.h"

namespace dlg = plat::dialogs;
using plat::text::Format;

namespace {

// The length test comes first, since the subtraction would wrap round on a text shorter than the
// ending. The comparison respects case.
bool FinitPar(const std::string& texte, const char* fin) {
  const std::size_t n = std::strlen(fin);
  return texte.size() >= n && texte.compare(texte.size() - n, n, fin) == 0;
}

}  // namespace

std::vector<std::string> NomsEcransSauves() {
  std::vector<std::string> noms;
  DIR* dossier = ::opendir(plat::paths::Local(Dossiers.RepDonnees).c_str());
  // A folder that can't be opened gives an empty list, not an error.
  if (dossier == nullptr) return noms;
  while (const dirent* e = ::readdir(dossier)) {
    std::string nom = e->d_name;
    // "*.moz" as the folder search matches it: the extension in any case.
    if (nom.size() < 4) continue;
    std::string fin = nom.substr(nom.size() - 4);
    // The cast keeps accented bytes from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (char& c : fin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (fin != ".moz") continue;
    nom = nom.substr(0, 20);
    if (nom == "." || nom == "..") continue;
    // The cut to 20 comes before the search for the dot, so the extension may already be partly or
    // wholly gone. An 18-character name plus ".moz" is cut to the name plus ".m", and the dot at
    // 18 gives the name back; a 20-character name has lost its extension and stays as it is.
    const std::size_t point = nom.rfind('.');
    if (point != std::string::npos) nom.resize(point);
    noms.push_back(nom);
  }
  ::closedir(dossier);
  return noms;
}

TDChoixFichier::TDChoixFichier(QWidget* owner, bool sauvegarde) : plat::Form(owner) {
  Choix.Sauvegarde = sauvegarde ? 1 : 0;
  setObjectName("DChoixFichier");
  // The literal is split after \xE9 because a hexadecimal escape takes in every hex digit that
  // follows, and the 'c' of "cran" is one.
  SetCaption("Choix de l'\xE9"
             "cran");
  // With CustomizeWindowHint only the hints named here apply, so the title bar has no close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* pile = new QVBoxLayout(this);
  LabelInfo = new QLabel(this);
  LabelInfo->setObjectName("LabelInfo");
  pile->addWidget(LabelInfo);
  ChoixEcran = new QComboBox(this);
  ChoixEcran->setObjectName("ChoixEcran");
  ChoixEcran->setMinimumWidth(260);
  pile->addWidget(ChoixEcran);
  auto* ligne = new QHBoxLayout;
  BoutonOK = new TQSBouton(this);
  BoutonOK->setObjectName("BoutonOK");
  BoutonOK->SetCaption("Appliquer");
  BoutonOK->setFixedSize(100, 30);
  BoutonAnnuler = new TQSBouton(this);
  BoutonAnnuler->setObjectName("BoutonAnnuler");
  BoutonAnnuler->SetCaption("Annuler");
  BoutonAnnuler->setFixedSize(100, 30);
  BoutonOK->OnClick = [this](QWidget*) { BoutonOKClick(); };
  BoutonAnnuler->OnClick = [this](QWidget*) { BoutonAnnulerClick(); };
  ligne->addStretch();
  ligne->addWidget(BoutonOK);
  ligne->addWidget(BoutonAnnuler);
  pile->addLayout(ligne);
}

void TDChoixFichier::FormCreate() {
  setAutoFillBackground(true);
  CouleurFond(this, LookCommun.LookCouleurFond);
  AppliqueCouleursBouton(BoutonOK);
  AppliqueCouleursBouton(BoutonAnnuler);
  if (Choix.Sauvegarde != 0) {
    ChoixEcran->setEditable(true);
    LabelInfo->setText(plat::text::ToQString("Veuillez saisier le nom de l'\xE9"
                                             "cran \xE0 sauver"));
  } else {
    ChoixEcran->setEditable(false);
    LabelInfo->setText(plat::text::ToQString("Veuillez choisir l'\xE9"
                                             "cran \xE0 afficher"));
  }
  ChoixEcran->clear();
  for (const std::string& nom : NomsEcransSauves()) ChoixEcran->addItem(plat::text::ToQString(nom));
  if (Choix.Sauvegarde != 0) {
    ChoixEcran->setCurrentIndex(-1);
    ChoixEcran->setEditText(QString());
  } else {
    // Adding the first item to an empty combo box selects it; this clears the selection so that no
    // screen is proposed by default.
    ChoixEcran->setCurrentIndex(-1);
  }
  if (QWidget* principale = Owner()) {
    adjustSize();
    move(principale->geometry().center() - QPoint(width() / 2, height() / 2));
  }
}

void TDChoixFichier::BoutonOKClick() {
  std::string nom = plat::text::FromQString(ChoixEcran->currentText()).substr(0, 200);
  // A typed extension is dropped so that it isn't doubled in the path below: "salon.moz" becomes
  // "salon".
  if (nom.size() > 4 && FinitPar(nom, ".moz")) nom.resize(nom.size() - 4);
  if (Choix.Sauvegarde != 0) {
    const std::string chemin =
        plat::paths::Local(Format("%.200s\\%.20s.moz", Dossiers.RepDonnees.c_str(), nom.c_str()));
    if (plat::paths::FileExists(chemin) &&
        dlg::ShowMessage("Le fichier existe d\xE9j\xE0.\nVoulez-vous \xE9"
                         "craser ?",
                         "Enregistreur Vid\xE9o", dlg::MB_YESNO | dlg::MB_ICONQUESTION) != dlg::IDYES) {
      // A refusal leaves the dialog open and Choix untouched, so another name can be given.
      return;
    }
  }
  CopieTexte(Choix.Nom, nom);
  Choix.Valide = 1;
  SetModalResult(plat::mrOk);
  if (!Modal()) Close();
}

void TDChoixFichier::BoutonAnnulerClick() {
  Choix.Valide = 0;
  SetModalResult(plat::mrCancel);
  if (!Modal()) Close();
}
