// The skin editor: what it shows, what OK stores (SkinCouleurs and the INI file), what Cancel,
// Escape and the factory colours do, the texture choice and the painted samples.
#include "settings/window/skin_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <map>
#include <string>
#include <vector>

#include "platform/ini/inifile.h"
#include "platform/paths/paths.h"
#include "suite/controls/panel.h"
#include "suite/folders.h"
#include "suite/skins.h"
#include "suite/startup_load.h"
#include "settings/engine/open_pages.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"

namespace {

using window_tests::Clique;

// A freed form goes at the next pass of the event loop.
void Purge() {
  // The null receiver means the pending deletions of all objects are delivered at once, so a
  // QPointer on a closed form reads null straight after this call.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A TColor holds red in its low byte and blue in its high one, the reverse of the usual RRGGBB:
// 0x0000FF gives QColor(255, 0, 0), pure red, and 0x00FFFF gives yellow.
QColor Rgb(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Keys of section "Skin" that the editor edits, with the field of each.
const std::vector<std::pair<const char*, std::int32_t TSkinCouleurs::*>> kCles = {
    {"TitleFontColor", &TSkinCouleurs::TitleFontColor},
    {"FormColor", &TSkinCouleurs::FormColor},
    {"FormBackgroundColor", &TSkinCouleurs::FormBackgroundColor},
    {"FormCaptionColor", &TSkinCouleurs::FormCaptionColor},
    {"FormCaptionFontColor", &TSkinCouleurs::FormCaptionFontColor},
    {"PanelBackgroundColor", &TSkinCouleurs::PanelBackgroundColor},
    {"ButtonColorFrom", &TSkinCouleurs::ButtonColorFrom},
    {"ButtonColorTo", &TSkinCouleurs::ButtonColorTo},
    {"ButtonFontColor", &TSkinCouleurs::ButtonFontColor},
    {"ButtonOverColorFrom", &TSkinCouleurs::ButtonOverColorFrom},
    {"ButtonOverColorTo", &TSkinCouleurs::ButtonOverColorTo},
    {"ButtonOverFontColor", &TSkinCouleurs::ButtonOverFontColor},
    {"ButtonDisabledColorFrom", &TSkinCouleurs::ButtonDisabledColorFrom},
    {"ButtonDisabledColorTo", &TSkinCouleurs::ButtonDisabledColorTo},
    {"ButtonDisabledFontColor", &TSkinCouleurs::ButtonDisabledFontColor},
    {"ButtonShadowColor", &TSkinCouleurs::ButtonShadowColor},
};

// Each test works on the global SkinCouleurs, filled here with known values and put back
// afterwards. The dialogs are replaced by members: reponses_ holds the colours still to be given,
// presets_ the colour each dialog was opened on, and filtre_ and dossier_ what the file dialog was
// asked for.
class SkinEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitialiseRepertoires());
    sauve_ = SkinCouleurs;
    SkinCouleurs = TSkinCouleurs{};
    // Distinct values, so that a swatch showing the wrong key is seen.
    std::int32_t v = 0x010203;
    // The first key gets 0x010203, the second 0x030609 and the sixteenth 0x1F3E5D. No byte
    // overflows into the next, and the three bytes of a value differ, so swapped red and blue
    // would show as well.
    for (const auto& [cle, champ] : kCles) {
      SkinCouleurs.*champ = v;
      v += 0x020406;
    }
    // This field is not in kCles; its own value lets the OK test prove that the editor leaves it
    // alone.
    SkinCouleurs.SubPanelBackgroundColor = 0x123456;
  }
  void TearDown() override { SkinCouleurs = sauve_; }

  // The colour dialog answers from the queue, or cancels (keeps the preset) when empty; the
  // file dialog gives fichier_.
  TDialoguesSkin Dialogues() {
    // Both lambdas capture the fixture, so a form built with them must not call its dialogs once
    // the test object is gone.
    return {.ChoisitCouleur =
                [this](QWidget*, TColor courante) {
                  // Recorded before the answer is chosen, so a cancelled dialog leaves its entry
                  // too.
                  presets_.push_back(courante);
                  if (reponses_.empty()) return courante;
                  const TColor r = reponses_.front();
                  // Answers leave from the front: the order of the clicks in a test must match the
                  // order of the values in reponses_.
                  reponses_.erase(reponses_.begin());
                  return r;
                },
            .ChoisitFichier =
                [this](QWidget*, const std::string& filtre, const std::string& dossier) {
                  filtre_ = filtre;
                  dossier_ = dossier;
                  return fichier_;
                }};
  }

  // Writes a plain 40 x 10 bitmap under the installation. QImage::save creates no folder, so the
  // one in relatif must exist already. BMP loses nothing, which allows exact pixel comparisons
  // later.
  void Image(const std::string& relatif, QColor couleur) {
    QImage image(40, 10, QImage::Format_RGB32);
    image.fill(couleur);
    ASSERT_TRUE(image.save(QString::fromStdString(inst_.Path(relatif)), "BMP"));
  }
  // The form has no parent to free it: a test ends it with DestroyForm, or closes it through its
  // own buttons or Escape.
  TFormSkinGen* Editeur() { return plat::NewForm<TFormSkinGen>(nullptr, Dialogues()); }
  // The file is opened anew at each call, to read what the editor has written by then. The default
  // "<absent>" tells a missing key from one stored with an empty value.
  std::string Ini(const std::string& cle) const {
    return plat::IniFile(CheminFichierIni()).ReadString("Skin", cle, "<absent>");
  }

  testing_support::TempInstallation inst_;
  TSkinCouleurs sauve_;
  std::vector<TColor> reponses_;
  std::vector<TColor> presets_;
  std::string fichier_, filtre_, dossier_;
};

TEST_F(SkinEditorTest, ShowsTheCurrentSkin) {
  // Makes the skins folder exist before the bitmap is saved into it.
  inst_.WriteFile("skins/.keep", "");
  Image("skins/titre.bmp", Qt::green);
  SkinCouleurs.TitleBackgroundPicture = "skins\\titre.bmp";  // relative: the program folder
  QPointer<TFormSkinGen> e = Editeur();
  EXPECT_TRUE(PagesOuvertes.FormSkinGenOuverte);
  EXPECT_EQ(e->windowTitle().toStdString(), "G\xC3\xA9n\xC3\xA9rateur de Skin");
  EXPECT_EQ(e->CheminTitre, Dossiers.RepExe + "skins\\titre.bmp");
  ASSERT_FALSE(e->ImageTitre->pixmap().isNull());
  // The colour proves that the picture shown is the one written above, not merely that some pixmap
  // was set.
  EXPECT_EQ(e->ImageTitre->pixmap().toImage().pixelColor(5, 5), QColor(Qt::green));

  const std::map<std::string, TShapeCouleur*> shapes = {
      {"TitleFontColor", e->ShapeTitleFontColor},
      {"FormColor", e->ShapeColorBordure},
      {"FormBackgroundColor", e->ShapeColorFond},
      {"FormCaptionColor", e->ShapeColorTitreFond},
      {"FormCaptionFontColor", e->ShapeColorTitreFont},
      {"PanelBackgroundColor", e->ShapePanel},
      {"ButtonColorFrom", e->ShapeColorFrom},
      {"ButtonColorTo", e->ShapeColorTo},
      {"ButtonFontColor", e->ShapeFontColor},
      {"ButtonOverColorFrom", e->ShapeOverColorFrom},
      {"ButtonOverColorTo", e->ShapeOverColorTo},
      {"ButtonOverFontColor", e->ShapeOverFontColor},
      {"ButtonDisabledColorFrom", e->ShapeDisabledColorFrom},
      {"ButtonDisabledColorTo", e->ShapeDisabledColorTo},
      {"ButtonDisabledFontColor", e->ShapeDisabledFontColor},
      {"ButtonShadowColor", e->ShapeShadowColor},
  };
  // Walks the same table as the setup; a key added to kCles without a swatch in the map makes at()
  // throw, and the test fails.
  for (const auto& [cle, champ] : kCles) {
    EXPECT_EQ(shapes.at(cle)->BrushColor(), SkinCouleurs.*champ) << cle;
  }
  // The form is not shown yet, so isVisible() would be false for every child. isVisibleTo(e) tells
  // whether the swatch would appear once the form does.
  EXPECT_FALSE(e->ShapeFontColor->isVisibleTo(e));
  EXPECT_TRUE(e->ShapeColorFrom->isVisibleTo(e));

  // The samples take the values.
  EXPECT_EQ(e->PanelBordure->Color(), SkinCouleurs.FormColor);
  EXPECT_EQ(e->PanelFiche->Color(), SkinCouleurs.FormBackgroundColor);
  EXPECT_EQ(e->PanelTitre->Color(), SkinCouleurs.FormCaptionColor);
  EXPECT_EQ(e->PanelGroupe->Color(), SkinCouleurs.PanelBackgroundColor);
  EXPECT_EQ(e->LabelForm->palette().color(QPalette::WindowText),
            Rgb(SkinCouleurs.FormCaptionFontColor));
  EXPECT_EQ(e->LabelGrandTitre3->palette().color(QPalette::WindowText),
            Rgb(SkinCouleurs.TitleFontColor));
  EXPECT_EQ(e->QSBoutonNormal->ColorFrom(), SkinCouleurs.ButtonColorFrom);
  EXPECT_EQ(e->QSBoutonNormal->Font().Color, SkinCouleurs.ButtonFontColor);
  EXPECT_EQ(e->QSBoutonOver->ColorTo(), SkinCouleurs.ButtonOverColorTo);
  // The hovered sample shows the hover caption colour without the mouse.
  EXPECT_EQ(e->QSBoutonOver->CurrentFont().Color, SkinCouleurs.ButtonOverFontColor);
  EXPECT_EQ(e->QSBoutonDisabled->DisabledColorFrom(), SkinCouleurs.ButtonDisabledColorFrom);
  EXPECT_EQ(e->QSBoutonDisabled->DisabledFont().Color, SkinCouleurs.ButtonDisabledFontColor);
  EXPECT_FALSE(e->QSBoutonDisabled->Enabled());
  EXPECT_EQ(e->BtnTest->OverColorFrom(), SkinCouleurs.ButtonOverColorFrom);
  for (TQSBouton* b : {e->QSBoutonNormal, e->QSBoutonOver, e->QSBoutonDisabled, e->BtnTest}) {
    EXPECT_EQ(b->ShadowColor(), SkinCouleurs.ButtonShadowColor);
  }

  e->show();
  // Lets the pending show, layout and paint events run before the picture is taken.
  QApplication::processEvents();
  EXPECT_TRUE(e->grab().save("/tmp/skin_editor.png"));
  plat::DestroyForm(e.data());
  EXPECT_FALSE(PagesOuvertes.FormSkinGenOuverte);
}

TEST_F(SkinEditorTest, OkStoresTheEditedValuesIntoTheSkinAndTheIniFile) {
  // OK overwrites SkinCouleurs, so the starting values are copied first.
  const TSkinCouleurs avant = SkinCouleurs;
  QPointer<TFormSkinGen> e = Editeur();
  // A swatch, then sample elements of the sheet and of the group.
  reponses_ = {0x0000FF, 0x00FF00, 0xFF0000, 0x112233};
  // The four answers go in turn to ButtonColorFrom, FormBackgroundColor (through Edit1, an element
  // of the sheet), PanelBackgroundColor (through LabelField2, an element of the group) and
  // ButtonOverFontColor.
  Clique(e->ShapeColorFrom);
  Clique(e->Edit1);
  Clique(e->LabelField2);
  e->ShapeOverFontColorMouseUp();  // a hidden swatch, through its handler
  // The preset of each dialog shows which colour the click was tied to, since the setup gave every
  // key a different value.
  EXPECT_EQ(presets_, (std::vector<TColor>{avant.ButtonColorFrom, avant.FormBackgroundColor,
                                           avant.PanelBackgroundColor, avant.ButtonOverFontColor}));
  EXPECT_EQ(e->PanelFiche->Color(), 0x00FF00);  // previewed at once
  EXPECT_EQ(e->PanelGroupe->Color(), 0xFF0000);

  Clique(e->ButtonOk);
  Purge();
  EXPECT_TRUE(e.isNull());  // closed and freed
  EXPECT_EQ(SkinCouleurs.ButtonColorFrom, 0x0000FF);
  EXPECT_EQ(SkinCouleurs.FormBackgroundColor, 0x00FF00);
  EXPECT_EQ(SkinCouleurs.PanelBackgroundColor, 0xFF0000);
  EXPECT_EQ(SkinCouleurs.ButtonOverFontColor, 0x112233);
  EXPECT_EQ(SkinCouleurs.TitleFontColor, avant.TitleFontColor);
  EXPECT_EQ(SkinCouleurs.SubPanelBackgroundColor, 0x123456);  // not edited here
  EXPECT_EQ(SkinCouleurs.TitleBackgroundPicture, "");         // empty stays empty

  // The key is written even when there is no picture: a missing one would read "<absent>".
  EXPECT_EQ(Ini("TitleBackgroundPicture"), "");
  for (const auto& [cle, champ] : kCles) {
    EXPECT_EQ(Ini(cle), std::to_string(SkinCouleurs.*champ)) << cle;
  }
  // Colours are stored as decimal text: 0x0000FF becomes "255".
  EXPECT_EQ(Ini("ButtonColorFrom"), "255");
  EXPECT_EQ(Ini("BorderWidth"), "<absent>");
}

TEST_F(SkinEditorTest, CancelAndEscapeStoreNothing) {
  const TSkinCouleurs avant = SkinCouleurs;
  for (int k = 0; k < 2; ++k) {
    QPointer<TFormSkinGen> e = Editeur();
    // A single answer for two colour clicks: the shadow swatch takes it, then PanelTitre finds the
    // queue empty and gets its preset back.
    reponses_ = {0x0000FF};
    Clique(e->ShapeShadowColor);
    Clique(e->PanelTitre);  // the dialog is cancelled: the preset comes back
    EXPECT_EQ(e->ShapeColorTitreFond->BrushColor(), avant.FormCaptionColor);
    // Changes many more values at once, the picture path included, so that leaving has something
    // to discard.
    Clique(e->BtnReset);
    if (k == 0) {
      Clique(e->ButtonCancel);
    } else {
      QKeyEvent echap(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      // sendEvent delivers the key directly to the form and returns once it is handled, so the
      // form needs neither focus nor to be shown.
      QApplication::sendEvent(e.data(), &echap);
    }
    Purge();
    EXPECT_TRUE(e.isNull()) << k;
    EXPECT_EQ(SkinCouleurs.ButtonShadowColor, avant.ButtonShadowColor);
    EXPECT_EQ(SkinCouleurs.FormColor, avant.FormColor);
    EXPECT_EQ(SkinCouleurs.TitleBackgroundPicture, "");
    // Not even an empty INI file may appear; this also holds for the second round, as the first
    // one wrote none.
    EXPECT_FALSE(plat::paths::FileExists(CheminFichierIni())) << k;
  }
}

TEST_F(SkinEditorTest, FactoryColoursKeepTheNormalCaptionColour) {
  QPointer<TFormSkinGen> e = Editeur();
  Clique(e->BtnReset);
  EXPECT_EQ(e->CheminTitre, "skins\\jaune2.jpg");
  EXPECT_EQ(e->ShapeColorBordure->BrushColor(), 0x4B4B4B);
  EXPECT_EQ(e->ShapeColorTitreFont->BrushColor(), 0x39D7F2);
  EXPECT_EQ(e->ShapeOverColorFrom->BrushColor(), 0x2492FF);
  EXPECT_EQ(e->ShapeDisabledFontColor->BrushColor(), 0x808080);
  // The reset leaves this one colour, whose swatch is hidden, at the value the skin had.
  EXPECT_EQ(e->ShapeFontColor->BrushColor(), SkinCouleurs.ButtonFontColor);
  EXPECT_EQ(e->PanelBordure->Color(), 0x4B4B4B);
  // Taken before OK, which writes SkinCouleurs again; comparing afterwards with the field itself
  // would prove nothing.
  const std::int32_t police = SkinCouleurs.ButtonFontColor;
  Clique(e->ButtonOk);
  EXPECT_EQ(SkinCouleurs.FormColor, 0x4B4B4B);
  EXPECT_EQ(SkinCouleurs.ButtonFontColor, police);
  // The INI file keeps the factory path as it is, relative to the program folder; the
  // windows re-skinned right away find it made absolute, as the next start reads it.
  EXPECT_EQ(Ini("TitleBackgroundPicture"), "skins\\jaune2.jpg");
  EXPECT_EQ(SkinCouleurs.TitleBackgroundPicture, Dossiers.RepExe + "skins\\jaune2.jpg");
  EXPECT_EQ(Ini("FormCaptionFontColor"), std::to_string(0x39D7F2));
}

TEST_F(SkinEditorTest, ChoosingTheTexture) {
  Image("rouge.bmp", Qt::red);
  inst_.WriteFile("pas_une_image.bmp", "rien");
  QPointer<TFormSkinGen> e = Editeur();
  // The folder must be missing here, so that finding it after the click shows that the button
  // created it.
  ASSERT_FALSE(plat::paths::DirectoryExists(Dossiers.RepExe + "skins"));

  fichier_ = inst_.Path("pas_une_image.bmp");  // does not load: not taken
  Clique(e->BtnSelRep);
  EXPECT_TRUE(plat::paths::DirectoryExists(Dossiers.RepExe + "skins"));
  EXPECT_EQ(dossier_, plat::paths::Local(Dossiers.RepExe + "skins"));
  EXPECT_EQ(filtre_, "Images bitmap (*.bmp)|*.bmp|Images jpeg (*.jpg)|*.jpg");
  EXPECT_EQ(e->CheminTitre, "");
  EXPECT_TRUE(e->ImageTitre->pixmap().isNull());

  fichier_ = "";  // cancelled
  Clique(e->ImageTitre);
  EXPECT_EQ(e->CheminTitre, "");

  fichier_ = inst_.Path("rouge.bmp");
  // Clicking the picture opens the same choice as the button.
  Clique(e->ImageTitre);
  EXPECT_EQ(e->CheminTitre, inst_.Path("rouge.bmp"));
  EXPECT_EQ(e->ImageTitre->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
  Clique(e->ButtonOk);
  EXPECT_EQ(SkinCouleurs.TitleBackgroundPicture, inst_.Path("rouge.bmp"));
  EXPECT_EQ(Ini("TitleBackgroundPicture"), inst_.Path("rouge.bmp"));
}

TEST_F(SkinEditorTest, PreviewButtonsArePaintedWithTheEditedColours) {
  QPointer<TFormSkinGen> e = Editeur();
  // Flat gradients: every strip of the button takes the one colour.
  reponses_ = {0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x00FFFF};
  for (TShapeCouleur* s :
       {e->ShapeColorFrom, e->ShapeColorTo, e->ShapeOverColorFrom, e->ShapeOverColorTo,
        e->ShapeDisabledColorFrom, e->ShapeDisabledColorTo}) {
    // The answers go in pairs, the same colour for both ends of a gradient: 0x0000FF for the
    // normal button, 0xFF0000 for the hovered one, 0x00FF00 for the disabled one. The seventh,
    // 0x00FFFF, is left for PanelFiche.
    Clique(s);
  }
  Clique(e->PanelFiche);
  e->show();
  QApplication::processEvents();
  // grab() paints the widget with its children, and x and y count from its own top left corner, so
  // a sampled point must be clear of captions and child controls.
  auto pixel = [](QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); };
  EXPECT_EQ(pixel(e->QSBoutonNormal, 8, 12), QColor(255, 0, 0));
  EXPECT_EQ(pixel(e->QSBoutonOver, 8, 12), QColor(0, 0, 255));
  EXPECT_EQ(pixel(e->QSBoutonDisabled, 8, 12), QColor(0, 255, 0));
  // The mouse is not over the test button, so it shows the normal colour, red.
  EXPECT_EQ(pixel(e->BtnTest, 8, 12), QColor(255, 0, 0));
  EXPECT_EQ(pixel(e->PanelFiche, 300, 250), QColor(255, 255, 0));
  EXPECT_TRUE(e->grab().save("/tmp/skin_editor_edited.png"));
  plat::DestroyForm(e.data());
}

TEST_F(SkinEditorTest, ModalEditorClosesOnOkAndOnEscape) {
  for (const bool ok : {true, false}) {
    // Set again in each round, because the OK round leaves 0x0A0B0C in the skin.
    SkinCouleurs.FormColor = 0x010101;
    // Must be armed before AfficheSkinGen, which returns only once the editor is closed: the
    // action runs from the event loop of the modal form.
    QTimer::singleShot(0, [ok] {
      ASSERT_NE(PagesOuvertes.FormSkinGen, nullptr);
      EXPECT_TRUE(PagesOuvertes.FormSkinGen->isVisible());
      // Sets the swatch directly, without the colour dialog; OK must read the value from the
      // swatch.
      PagesOuvertes.FormSkinGen->ShapeColorBordure->SetBrushColor(0x0A0B0C);
      if (ok) {
        Clique(PagesOuvertes.FormSkinGen->ButtonOk);
      } else {
        QKeyEvent echap(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(PagesOuvertes.FormSkinGen, &echap);
      }
    });
    AfficheSkinGen(nullptr, Dialogues());
    // No Purge here: the pointer and the flag must be reset by the time the modal call returns.
    EXPECT_EQ(PagesOuvertes.FormSkinGen, nullptr);
    EXPECT_FALSE(PagesOuvertes.FormSkinGenOuverte);
    EXPECT_EQ(SkinCouleurs.FormColor, ok ? 0x0A0B0C : 0x010101) << ok;
  }
}

}  // namespace
