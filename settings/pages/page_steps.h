// Steps of the settings page protocol that many pages take the same way: the camera a page
// edits looked up again, the question before storing, the boxes of a failed read or store and
// of the cancel button, and the small panels of the camera analysis pages.
//
// Everything runs on the main thread; the texts are the pages' language texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "settings/pages/page_frame.h"

class QEvent;
class QGridLayout;
class QObject;
class QLabel;
class QLineEdit;
class QWidget;
class TPanel;

// The camera preview of the analysis pages (sensor, circulation, object, tracking), pixels.
inline constexpr int kLargeurApercu = 321;
inline constexpr int kHauteurApercu = 245;

// The shared camera list of the recorders (the general file) separates its columns with ";"
// and has no escape: a field that goes into it must not hold one. When some of these edits
// do, one box (message 120, then the captions of those fields, one a line; caption message
// 17) and true: the page refuses to store.
bool RefusePointVirgule(std::initializer_list<std::pair<const QLabel*, const QLineEdit*>> champs);

// The page's camera in the camera table: its index, -1 when it is gone.
int IndexCameraPage(std::int32_t idCamera);

// The question before storing, when bDemande asks for it: false when the installer declines,
// which drops the changes (modifie := 0).
bool AccepteEnregistrement(bool bDemande, std::uint8_t& modifie);
// The cancel button's question: true when the changes are to be dropped.
bool AccepteAbandon();
// "Erreur de lecture des paramètres" / "Erreur pendant l'enregistrement des paramètres".
void SignaleErreurLecture();
void SignaleErreurEnregistrement();

// The grid of a panel of slider or region rows.
QGridLayout* GrillePanel(QWidget* panel);
// A panel holding one word-wrapped label (its help or note text, given later).
TPanel* NouveauPanelTexte(QWidget* parent, const char* nomPanel, const char* nomLabel,
                          QLabel** label);

// A page's resize handling in its event filter: the buttons follow their panel, and a page
// embedded in the main window's page panel fills it.
void SuitRedimensionnement(QWidget* page, const TCadrePage& cadre, QObject* watched, QEvent* event);

// A page built on its own frame keeps the frame's controls in its members of the same names.
template <class Page>
void PrendCadre(Page& page, const TCadrePage& cadre) {
  page.PanelFenetreSaisie = cadre.PanelFenetreSaisie;
  page.PanelTitre = cadre.PanelTitre;
  page.LabelForm = cadre.LabelForm;
  page.LabelVoieNom = cadre.LabelVoieNom;
  page.PanelBoutons = cadre.PanelBoutons;
  page.ButtonOk = cadre.ButtonOk;
  page.ButtonCancel = cadre.ButtonCancel;
}
