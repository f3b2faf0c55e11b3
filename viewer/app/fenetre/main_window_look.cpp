/*
 * Carries the colours and background picture of the look file over to the main window's widgets.
 * AppliqueLook reads the file, hands the values to AffecteLook, and only then paints, because the
 * painting code takes its colours from the shared LookCommun and LookViewer. A JPEG background is
 * converted on the way, before the tiles redraw their logo. Relooking1Click runs the same path
 * again after the look dialog, for users allowed to open it.
 */
#include "viewer/app/fenetre/main_window_look.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/history.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/session/session.h"
#include "viewer/core/look_dialog.h"
#include "viewer/core/qs_panel.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"

using plat::text::Format;

namespace {

constexpr int kLignesLues = 10;

// The precisions cut the folder to 200 bytes and the name to 100, so a longer path is shortened
// rather than refused.
std::string DansDonnees(const std::string& nom) {
  return plat::paths::Local(Format("%.200s\\%.100s", Dossiers.RepDonnees.c_str(), nom.c_str()));
}

void Fond(QWidget* w) {
  if (w == nullptr) return;
  // Done before the palette is read below, so that the final setPalette keeps whatever this call
  // changed in it.
  CouleurFond(w, LookCommun.LookCouleurFond);
  // Lists, the tree and edit boxes paint their own area in the base colour, check boxes and
  // radio buttons in the button colour.
  QPalette palette = w->palette();
  if (qobject_cast<QAbstractScrollArea*>(w) != nullptr || qobject_cast<QLineEdit*>(w) != nullptr) {
    palette.setColor(QPalette::Base, ColorToQColor(LookCommun.LookCouleurFond));
  }
  if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
    palette.setColor(QPalette::Button, ColorToQColor(LookCommun.LookCouleurFond));
  }
  w->setPalette(palette);
}

}  // namespace

// The colours are read at the time of the call: after a change of look, a button keeps its old
// gradient until it is coloured again.
void ColoreBoutonSelection(TQSBouton* bouton, bool surbrillance) {
  if (bouton == nullptr) return;
  bouton->SetColorFrom(surbrillance ? LookViewer.LookBoutonSurvolFrom : LookViewer.LookBoutonFrom);
  bouton->SetColorTo(surbrillance ? LookViewer.LookBoutonSurvolTo : LookViewer.LookBoutonTo);
}

std::int32_t CouleurContraste(std::int32_t bandeau) {
  // This banner gets pure yellow; the general rule would give 0x7AACA6.
  if (bandeau == 0x3D5653) return 0x00FFFF;
  auto octet = [](std::int32_t c) -> std::int32_t {
    if (c == 0) return 255;
    if (c <= 128) return std::min(2 * c, 255);
    return c / 2;
  };
  // Red is the low byte. For 0x804000, red 0 gives 255, green 64 gives 128 and blue 128 gives 256
  // limited to 255, so the result is 0xFF80FF.
  const std::int32_t rouge = octet(bandeau & 0xFF);
  const std::int32_t vert = octet((bandeau >> 8) & 0xFF);
  const std::int32_t bleu = octet((bandeau >> 16) & 0xFF);
  return bleu * 65536 + vert * 256 + rouge;
}

std::string ConvertitFondJpeg(const std::string& logo) {
  const std::size_t n = logo.size();
  // The length is tested first because n - 3 is unsigned and would wrap. "fond.jpg" has its 'j' at
  // index 5 and becomes "fond.bmp"; "photo.jpeg" has 'p' in that place and is returned unchanged.
  if (n <= 3 || (logo[n - 3] != 'j' && logo[n - 3] != 'J')) return logo;
  // The name comes from the look file, which the recorder serves: only a file of the data
  // folder is read and written.
  if (!NomLogoSimple(logo)) return logo;
  QImage image;
  if (!image.load(QString::fromStdString(DansDonnees(logo)), "JPEG")) return logo;
  const std::string bmp = logo.substr(0, n - 3) + "bmp";
  if (!image.convertToFormat(QImage::Format_RGB888)
           .save(QString::fromStdString(DansDonnees(bmp)), "BMP")) {
    return logo;
  }
  return bmp;
}

void AppliqueLook(TLecteurPrincipale& f) {
  // 1.
  const bool qVisible = !f.QMjpeg->isHidden(), fVisible = !f.FMjpeg->isHidden(),
             oVisible = !f.OpaciteLEO->isHidden();
  // The sliders' own hidden state was noted just before, with isHidden: isVisible would also be
  // false under a hidden parent, and step 7 would then leave them hidden.
  f.QMjpeg->hide();
  f.FMjpeg->hide();
  f.OpaciteLEO->hide();
  f.PanelApparence->update();
  // 2.
  TLook look = LookCourant();
  // look starts from the current values, so what the file does not supply keeps its present
  // setting.
  LitFichierLook(CheminFichierLook(), look, kLignesLues);
  AffecteLook(look);
  // 3.
  LookCommun.LookLogo = ConvertitFondJpeg(LookCommun.LookLogo);
  // 4. Background, title and banner colours; every button's gradients.
  f.AppliqueApparence();
  for (QWidget* w : {static_cast<QWidget*>(f.ColonneGauche), static_cast<QWidget*>(f.Tree),
                     static_cast<QWidget*>(f.ListeAlarmes), static_cast<QWidget*>(f.ListeEtats),
                     static_cast<QWidget*>(f.GroupeAlarmes), static_cast<QWidget*>(f.GroupeCmdMagneto),
                     static_cast<QWidget*>(f.PanelDetection)}) {
    Fond(w);
  }
  for (TPanel* p : {f.GroupeAlarmes, f.GroupeCmdMagneto, f.PanelDetection})
    p->SetColor(LookCommun.LookCouleurFond);
  for (TQSPanel* p : {f.PanelMosaiques, f.PanelApparence, f.PanelAudio}) {
    // Both ends of the gradient get the same colour, which makes the panel's background plain.
    p->SetPanelColorFrom(LookCommun.LookCouleurFond);
    p->SetPanelColorTo(LookCommun.LookCouleurFond);
    p->SetColor(LookCommun.LookCouleurFond);
    p->SetCaptionColorFrom(LookCommun.LookCouleurTitre);
    for (QWidget* enfant : p->findChildren<QWidget*>()) {
      if (qobject_cast<QCheckBox*>(enfant) || qobject_cast<QRadioButton*>(enfant) ||
          qobject_cast<QLineEdit*>(enfant)) {
        Fond(enfant);
      }
    }
  }
  // PanelDetection is not in the loop above, so its check boxes are coloured here.
  for (QCheckBox* c : f.PanelDetection->findChildren<QCheckBox*>()) Fond(c);
  // 5.
  for (int t = 0; t < kNbTuilesMax; ++t) {
    CouleurFond(f.Titre[t], LookCommun.LookCouleurTitre);
    // Comes after step 3, so the tiles use the converted picture's name.
    f.Modules().Mosaique.AfficheLogoTuile(t);
  }
  // 6.
  CouleurTexte(f.LabelInfoNbCam, CouleurContraste(LookCommun.LookCouleurBandeau));
  // 7.
  f.QMjpeg->setVisible(qVisible);
  f.FMjpeg->setVisible(fVisible);
  f.OpaciteLEO->setVisible(oVisible);
  f.QMjpeg->update();
  f.FMjpeg->update();
  f.OpaciteLEO->update();
  f.PanelApparence->update();
}

void Relooking1Click(TLecteurPrincipale& f) {
  const TModeleSites& sites = f.Proprietaires().Sites;
  // An anonymous connection or a user without the administration right leaves without any message.
  if (sites.ConnexionAnonyme != 0 || sites.UtilisateurCourant.Administrer == 0) return;
  // Written before the dialog opens, so the history has an entry even if the operator changes
  // nothing.
  EcritHistorique("Modification de l'aspect du redirorurazur", 'V',
                  NomUtilisateurCourant(sites).c_str(), 0, "", "");
  TDSkins* dialogue = plat::NewForm<TDSkins>(&f);
  dialogue->ShowModal();
  plat::DestroyForm(dialogue);
  if (LookViewer.LookApplique != 0) AppliqueLook(f);
}
