/*
 * Builds a modal or free-standing picker from the camera files on disk. The constructor makes the
 * controls and keeps only a reference to the site model, which must therefore outlive the dialog.
 * FormCreate then colours it, fills the list and centres it. The list text is the only link
 * between a line and its camera: RemplitListeCameras joins label and site with '@', and
 * ValideChoixCamera splits the chosen text again to fill Choix.
 */
#include "viewer/app/outils/choix_camera_site.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/core/site_model.h"

using plat::text::Format;

namespace {

// Records follow one another without a header, each kTailleCamera bytes long, with the label as
// zero-ended text from byte kLibelleCamera. Both values must match the layout of the file, or
// every record after the first is read out of step.
constexpr std::size_t kTailleCamera = 15928;
constexpr std::size_t kLibelleCamera = 8;

}  // namespace

TDChoixCameraMultiSite::TDChoixCameraMultiSite(QWidget* owner, const TModeleSites& sites)
    : plat::Form(owner), sites_(sites) {
  setObjectName("DChoixCameraMultiSite");
  SetCaption("Choix d'une cam\xE9ra");
  auto* pile = new QVBoxLayout(this);
  ListeCameras = new QComboBox(this);
  ListeCameras->setObjectName("ListeCameras");
  ListeCameras->setMaxVisibleItems(25);
  ListeCameras->setMinimumWidth(280);
  ListeCameras->installEventFilter(this);
  pile->addWidget(ListeCameras);
  auto* ligne = new QHBoxLayout;
  BoutonOK = new TQSBouton(this);
  BoutonOK->setObjectName("BoutonOK");
  BoutonOK->SetCaption("OK");
  BoutonOK->setFixedSize(100, 30);
  BoutonAnnuler = new TQSBouton(this);
  BoutonAnnuler->setObjectName("BoutonAnnuler");
  BoutonAnnuler->SetCaption("Annuler");
  BoutonAnnuler->setFixedSize(100, 30);
  BoutonOK->OnClick = [this](QWidget*) { ValideChoixCamera(); };
  BoutonAnnuler->OnClick = [this](QWidget*) { BoutonAnnulerClick(); };
  ligne->addStretch();
  ligne->addWidget(BoutonOK);
  ligne->addWidget(BoutonAnnuler);
  pile->addLayout(ligne);
}

void TDChoixCameraMultiSite::FormCreate() {
  setAutoFillBackground(true);
  CouleurFond(this, LookCommun.LookCouleurFond);
  AppliqueCouleursBouton(BoutonOK);
  AppliqueCouleursBouton(BoutonAnnuler);
  RemplitListeCameras();
  // The size is settled before the move, because the centring uses half of width() and height().
  if (QWidget* principale = Owner()) {
    adjustSize();
    move(principale->geometry().center() - QPoint(width() / 2, height() / 2));
  }
}

void TDChoixCameraMultiSite::RemplitListeCameras() {
  ListeCameras->clear();
  std::vector<std::string> elements;
  for (int i = 0; i < sites_.NbSites && i < kNbMaxSites; ++i) {
    // A name that fills its 20 bytes has no ending zero, so the length is bounded here.
    const std::string site(sites_.NomsSites[i], strnlen(sites_.NomsSites[i], 20));
    std::ifstream fichier(plat::paths::Local(Format("%.200s\\%.20s\\%.30s", Dossiers.RepDonnees.c_str(),
                                                    site.c_str(), "cameras_v1.dat")),
                          std::ios::binary);
    // A site whose file can't be opened adds no line, and the other sites are still listed.
    if (!fichier) continue;
    std::vector<char> enregistrement(kTailleCamera);
    // Only whole records count: a shorter tail makes read fail and ends the loop.
    while (fichier.read(enregistrement.data(), static_cast<std::streamsize>(kTailleCamera))) {
      const char* libelle = enregistrement.data() + kLibelleCamera;
      const std::string nom(libelle, strnlen(libelle, kTailleCamera - kLibelleCamera));
      elements.push_back(Format("%.20s@%.20s", nom.c_str(), site.c_str()));
    }
  }
  // A sorted list, in the order a user reads.
  std::stable_sort(elements.begin(), elements.end(), [](const std::string& a, const std::string& b) {
    return plat::text::CompareDisplayOrder(a, b) < 0;
  });
  for (const std::string& e : elements) ListeCameras->addItem(plat::text::ToQString(e));
  if (!elements.empty()) ListeCameras->setCurrentIndex(0);
}

void TDChoixCameraMultiSite::ValideChoixCamera() {
  if (ListeCameras->currentIndex() < 0) return;
  const std::string texte = plat::text::FromQString(ListeCameras->currentText()).substr(0, 100);
  // For "Entree@Nord" the mark is at 6, giving the label "Entree" and the site "Nord". Each part
  // is cut to 20 bytes, which leaves room for the ending zero in the 21-byte fields.
  const std::size_t a = texte.find('@');
  if (a == std::string::npos) return;
  CopieTexte(Choix.Nom, texte.substr(0, std::min<std::size_t>(a, 20)));
  CopieTexte(Choix.Site, texte.substr(a + 1, 20));
  Choix.Valide = 1;
  SetModalResult(plat::mrOk);
  if (!Modal()) Close();
}

void TDChoixCameraMultiSite::BoutonAnnulerClick() {
  Choix.Valide = 0;
  SetModalResult(plat::mrCancel);
  if (!Modal()) Close();
}

bool TDChoixCameraMultiSite::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListeCameras && event->type() == QEvent::KeyPress) {
    const int touche = static_cast<QKeyEvent*>(event)->key();
    if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
      ValideChoixCamera();
      // The key stops here, so the combo box doesn't handle it as well.
      return true;
    }
  }
  return plat::Form::eventFilter(watched, event);
}
