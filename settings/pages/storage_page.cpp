/*
 * Edits the storage settings of one recorder: folders, disk alert, days kept, export and annual
 * closure. ChargeSaisie copies the record of TableEnregistreurs into the controls, their change
 * signals run MajEtatSaisie, which compares controls and record to set Modifie and the buttons,
 * and ValideSaisie writes the controls back. The record therefore stays the reference for both the
 * modified state and Cancel. The closure dates are held as full date-times beside the pickers,
 * which show only the day.
 */
#include "settings/pages/storage_page.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/recorder.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/pages/page_texts.h"
#include "settings/window/reglage.h"

using plat::text::CopyField;
using plat::text::EqualsNoCase;
using plat::text::FieldText;
using plat::text::LowerCase;
using plat::text::ToQString;
using namespace pages_enregistreur;

namespace {

// Label texts by id, as code page 1252 bytes. A literal is cut after an escape such as \xE9 when
// the next letter is also a hexadecimal digit: "\xE9" followed by "faut" in one literal would be
// read as one longer escape.
constexpr TTexteDefaut kLibellesStockage[] = {
    {53, "Stockage"},
    {98, "Ok"},
    {138, "Stockage"},
    {139, "Alerte disque minimum en %"},
    {147,
     "Jours \xE0 conserver (par d\xE9"
     "faut)"},
    {150, "R\xE9pertoire FTP (pooling)"},
    {238, "Annuler"},
    {86, "Enregistrements"},
    {91,
     "Autoriser l'encodage MP4 \xE0 la vol\xE9"
     "e (n\xE9"
     "cessite beaucoup de ressources)"},
    {93,
     "Autoriser la d\xE9tection de mouvement simplifi\xE9"
     "e MP4 (ne fonctionne pas avec tous les mod\xE8les)"},
    {94, "FTP"},
    {95, "Exportation"},
    {96, "Forcer le r\xE9pertoire d'exportation"},
    {101, "Fermeture"},
    {102,
     "(toute la p\xE9riode consid\xE9r\xE9"
     "e comme des dimanches)"},
    {108, "Fermeture annuelle"},
    {110, "du"},
    {111, "au"},
};

// Texts read through MessagePage; the ids passed to LibellePage and AppliqueTextes belong to the
// label table above.
constexpr TTexteDefaut kMessagesStockage[] = {
    {7, "Annuler"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {100,
     "(*) La loi fran\xE7"
     "aise stipule que la conservation des enregistrements ne doit pas exc\xE9"
     "der 30 jours"},
};

// Static storage matters here: the constructor registers the address of this object and
// TextesPageStockage hands it out.
constexpr TTextesPage kTextesStockage =
    TextesPage("stockage", kLibellesStockage, kMessagesStockage);

// Keeps the calendar day only; the time of day is dropped, which is why the page stores the full
// value apart from the picker.
QDate JourDe(plat::dt::TDateTime valeur) {
  const plat::dt::DateTimeParts p = plat::dt::Decode(valeur);
  return QDate(p.year, p.month, p.day);
}

// The time of day of a date-time (the absolute fraction, as the platform counts it).
plat::dt::TDateTime Heure(plat::dt::TDateTime valeur) {
  // 45000.75 gives 0.75. The absolute value matters for negative date-times: -1.25 gives 0.25, not
  // -0.25.
  return std::fabs(valeur - std::trunc(valeur));
}

std::string Minuscules(const QLineEdit* edit) {
  return LowerCase(Texte(edit));
}

}  // namespace

const TTextesPage* TextesPageStockage() {
  return &kTextesStockage;
}

// The controls are created with French captions, which AppliqueLangue later replaces by the texts
// of the page's language.
TFormStockage::TFormStockage(QWidget* owner, TServicesPagesEnregistreur services)
    : TPageEnregistreurBase(owner), services_(std::move(services)) {
  EnregistreTextesPage(&kTextesStockage);
  setObjectName("FormStockage");
  CreeControles();
}

TFormStockage::~TFormStockage() = default;

// Builds the four groups, stacks them in PanelSaisie and connects the events last, so that setting
// up the controls does not run MajEtatSaisie on a page that is only half built.
void TFormStockage::CreeControles() {
  SetCaption("Stockage");
  LabelForm->setText(ToQString("Stockage"));
  QWidget* p = PanelSaisie;

  // --- Recordings ---
  GroupeStockage = NouveauGroupe(p, "GroupeStockage", "Enregistrements");
  {
    QGridLayout* g = GrilleGroupe(GroupeStockage);
    QWidget* q = GroupeStockage;
    LabelRep = NouveauLabel(q, "LabelRep", "Stockage");
    EditRep = NouvelEdit(q, "EditRep", 200);
    BtnSelRep = NouveauBouton(q, "BtnSelRep", "...", 26, 22);
    AjouteLigne(g, LabelRep, LigneEnregistreur(q, {EditRep, BtnSelRep}, true));
    LabelDisqueMin = NouveauLabel(q, "LabelDisqueMin", "Alerte disque minimum en %");
    SpinDisqueMin = NouveauSpinEdit(q, "SpinDisqueMin", 10, 90);
    AjouteLigne(g, LabelDisqueMin, LigneEnregistreur(q, {SpinDisqueMin}, false));
    LabelJoursStockDefaut = NouveauLabel(q, "LabelJoursStockDefaut",
                                         "Jours \xE0 conserver (par d\xE9"
                                         "faut)");
    SpinJoursStockDefaut = NouveauSpinEdit(q, "SpinJoursStockDefaut", 1, 90);
    LabelAsterisque = NouveauLabel(q, "LabelAsterisque", "(*)");
    AjouteLigne(g, LabelJoursStockDefaut,
                LigneEnregistreur(q, {SpinJoursStockDefaut, LabelAsterisque}, false));
    LabelLoi = NouveauLabel(q, "LabelLoi",
                            "(*) La loi fran\xE7"
                            "aise stipule que la conservation des enregistrements ne doit pas "
                            "exc\xE9"
                            "der 30 jours");
    // The legal notice is much longer than the other labels; wrapping keeps it from forcing the
    // width of the page.
    LabelLoi->setWordWrap(true);
    AjouteLigne(g, nullptr, LabelLoi);
    cbEncodeVolee = NouvelleCase(q, "cbEncodeVolee",
                                 "Autoriser l'encodage MP4 \xE0 la vol\xE9"
                                 "e (n\xE9"
                                 "cessite beaucoup de ressources)");
    AjouteLigne(g, nullptr, cbEncodeVolee);
    cbDetectionSimplifiee = NouvelleCase(q, "cbDetectionSimplifiee",
                                         "Autoriser la d\xE9tection de mouvement simplifi\xE9"
                                         "e MP4  (ne fonctionne pas avec tous les mod\xE8les)");
    AjouteLigne(g, nullptr, cbDetectionSimplifiee);
  }

  // --- FTP pooling ---
  GroupeFtp = NouveauGroupe(p, "GroupeFtp", "FTP");
  {
    QGridLayout* g = GrilleGroupe(GroupeFtp);
    QWidget* q = GroupeFtp;
    LabelRepPoolingFtp = NouveauLabel(q, "LabelRepPoolingFtp", "R\xE9pertoire FTP (pooling)");
    EditRepPoolingFtp = NouvelEdit(q, "EditRepPoolingFtp", 200);
    QSBouton1 = NouveauBouton(q, "QSBouton1", "...", 26, 22);
    AjouteLigne(g, LabelRepPoolingFtp, LigneEnregistreur(q, {EditRepPoolingFtp, QSBouton1}, true));
  }

  // --- Export ---
  GroupeExport = NouveauGroupe(p, "GroupeExport", "Exportation");
  {
    QGridLayout* g = GrilleGroupe(GroupeExport);
    QWidget* q = GroupeExport;
    cbForceRepExport = NouvelleCase(q, "cbForceRepExport", "Forcer le r\xE9pertoire d'exportation");
    EditRepExport = NouvelEdit(q, "EditRepExport", 200);
    QSBouton2 = NouveauBouton(q, "QSBouton2", "...", 26, 22);
    AjouteLigne(g, cbForceRepExport, LigneEnregistreur(q, {EditRepExport, QSBouton2}, true));
  }

  // --- Annual closure ---
  GroupeFermeture = NouveauGroupe(p, "GroupeFermeture", "Fermeture");
  {
    auto* v = new QVBoxLayout(GroupeFermeture);
    v->setContentsMargins(8, 6, 8, 8);
    v->setSpacing(5);
    QWidget* q = GroupeFermeture;
    cbFermetureAnnuelle = NouvelleCase(q, "cbFermetureAnnuelle", "Fermeture annuelle");
    LabelDu = NouveauLabel(q, "LabelDu", "du");
    DateDeb = new QDateEdit(q);
    DateDeb->setObjectName("DateDeb");
    LabelAu = NouveauLabel(q, "LabelAu", "au");
    DateFin = new QDateEdit(q);
    DateFin->setObjectName("DateFin");
    // Both pickers get the same fixed day-first format, whatever the system's regional settings
    // are.
    for (QDateEdit* d : {DateDeb, DateFin}) {
      d->setCalendarPopup(true);
      d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
      d->setMinimumWidth(110);
    }
    LabelDimanches = NouveauLabel(q, "LabelDimanches",
                                  "(toute la p\xE9riode consid\xE9r\xE9"
                                  "e comme des dimanches)");
    v->addWidget(
        LigneEnregistreur(q, {cbFermetureAnnuelle, LabelDu, DateDeb, LabelAu, DateFin}, false));
    v->addWidget(LabelDimanches);
  }

  auto* colonne = new QVBoxLayout(PanelSaisie);
  colonne->setContentsMargins(10, 8, 10, 8);
  colonne->setSpacing(8);
  colonne->addWidget(GroupeStockage);
  colonne->addWidget(GroupeFtp);
  colonne->addWidget(GroupeExport);
  colonne->addWidget(GroupeFermeture);
  // The stretch takes the spare height, so the groups stay together at the top.
  colonne->addStretch(1);

  // --- Events ---
  auto maj = [this] { MajEtatSaisie(); };
  for (QLineEdit* e : {EditRep, EditRepPoolingFtp, EditRepExport}) {
    connect(e, &QLineEdit::textChanged, this, maj);
    // The page watches its folder edits itself, because the lower-casing on loss of focus is done
    // in eventFilter.
    e->installEventFilter(this);
  }
  for (TSpinEdit* s : {SpinDisqueMin, SpinJoursStockDefaut}) {
    connect(s, &QSpinBox::valueChanged, this, maj);
  }
  for (QCheckBox* c :
       {cbEncodeVolee, cbDetectionSimplifiee, cbFermetureAnnuelle, cbForceRepExport}) {
    connect(c, &QCheckBox::toggled, this, maj);
  }
  // The dates do not use the common handler: DateChoisie must first bring the stored date-time up
  // to date, as MajEtatSaisie compares that value and not the picker.
  connect(DateDeb, &QDateEdit::dateChanged, this, [this] { DateChoisie(DateDeb); });
  connect(DateFin, &QDateEdit::dateChanged, this, [this] { DateChoisie(DateFin); });

  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  BtnSelRep->OnClick = [this](QWidget*) { BtnSelRepClick(); };
  QSBouton1->OnClick = [this](QWidget*) { QSBouton1Click(); };
  QSBouton2->OnClick = [this](QWidget*) { QSBouton2Click(); };
}

void TFormStockage::FormCreate() {
  AppliqueSkinPage();
  CopieStyleBouton(ButtonOk, BtnSelRep);
}

// Sets the texts again from their ids, so it can be called at each change of language. An id used
// here needs its entry in the default tables above. LabelAsterisque is a mere mark and has no id.
void TFormStockage::AppliqueLangue() {
  AppliqueTextes({
      {GroupeStockage, 86},
      {cbEncodeVolee, 91},
      {cbDetectionSimplifiee, 93},
      {GroupeFtp, 94},
      {GroupeExport, 95},
      {cbForceRepExport, 96},
      {GroupeFermeture, 101},
      {LabelDimanches, 102},
      {cbFermetureAnnuelle, 108},
      {LabelDu, 110},
      {LabelAu, 111},
  });
  // The accents are removed for the title only, and the same text goes to the caption and to
  // LabelForm; the other labels keep theirs.
  const std::string titre = SupprimeAccents(LibellePage(53));
  SetCaption(titre);
  LabelForm->setText(ToQString(titre));
  LabelDisqueMin->setText(ToQString(LibellePage(139)));
  LabelRep->setText(ToQString(LibellePage(138)));
  LabelJoursStockDefaut->setText(ToQString(LibellePage(147)));
  // The legal notice is a message, not a label, so it is read through MessagePage.
  LabelLoi->setText(ToQString(MessagePage(100)));
  LabelRepPoolingFtp->setText(ToQString(LibellePage(150)));
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
}

// Lower-cases a folder edit when it loses the focus. The text is set only if it differs, since
// setText emits textChanged and resets the cursor and the undo history. The event is not consumed:
// it goes on to the base class, so the edit still handles its own loss of focus.
bool TFormStockage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    for (QLineEdit* e : {EditRep, EditRepPoolingFtp, EditRepExport}) {
      if (watched == e && Minuscules(e) != Texte(e)) e->setText(ToQString(Minuscules(e)));
    }
  }
  return TPageEnregistreurBase::eventFilter(watched, event);
}

// --- Dates -----------------------------------------------------------------------------

void TFormStockage::FixeDate(QDateEdit* picker, plat::dt::TDateTime valeur) {
  (picker == DateDeb ? ValeurDateDeb : ValeurDateFin) = valeur;
  // Without the blocker, setDate would emit dateChanged, and DateChoisie would rewrite the value
  // just stored and run MajEtatSaisie in the middle of a load.
  const QSignalBlocker bloque(picker);
  picker->setDate(JourDe(valeur));
}

void TFormStockage::DateChoisie(QDateEdit* picker) {
  plat::dt::TDateTime& valeur = picker == DateDeb ? ValeurDateDeb : ValeurDateFin;
  const QDate jour = picker->date();
  const plat::dt::TDateTime date = plat::dt::EncodeDate(jour.year(), jour.month(), jour.day());
  // Only the day changes and the time of day is kept: with 45000.75 stored, picking day 46000
  // gives 46000.75. Going back to the first day gives 45000.75 again, so the exact comparison in
  // MajEtatSaisie no longer sees an edit.
  if (jour.isValid()) valeur = date + Heure(valeur);
  MajEtatSaisie();
}

// --- Loading ---------------------------------------------------------------------------

bool TFormStockage::ChargeSaisie() {
  bool resultat = true;
  try {
    // The index is looked up at each load and kept for MajEtatSaisie and ValideSaisie, which check
    // its range again before they use it.
    IndexEnreg = IndexEnregistreur(static_cast<std::uint32_t>(IdEnregistreur));
    PanelFenetreSaisie->setEnabled(false);
    if (IndexEnreg < 0 || IndexEnreg >= TableEnregistreurs.NbEnregistreurs) {
      // Thrown to reach the handler below, so a recorder that is not found gives the same message
      // and the same false result as other load errors.
      throw std::out_of_range("recorder record not found");
    }
    const TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[IndexEnreg];
    SpinDisqueMin->setValue(e.DisqueMin);
    // The folder is shown in lower case even if the record holds capitals. This does not count as
    // an edit, because MajEtatSaisie compares folders without regard to case.
    EditRep->setText(ToQString(LowerCase(FieldText(e.RepStockage))));
    SpinJoursStockDefaut->setValue(e.JoursStockDefaut);
    EditRepPoolingFtp->setText(ToQString(LowerCase(FieldText(e.RepPoolingFtp))));
    cbEncodeVolee->setChecked(e.EncodeVolee != 0);
    cbDetectionSimplifiee->setChecked(e.DetectionSimplifiee != 0);
    cbFermetureAnnuelle->setChecked(e.FermetureAnnuelle != 0);
    const double debut = e.DateDebFermeture;
    const double fin = e.DateFinFermeture;
    // A period exists only if both dates are set. If either is zero, both pickers show the present
    // moment, taken once so that the two values are equal.
    if (debut > 0 && fin > 0) {
      FixeDate(DateDeb, debut);
      FixeDate(DateFin, fin);
    } else {
      const plat::dt::TDateTime maintenant = plat::dt::Now();
      FixeDate(DateDeb, maintenant);
      FixeDate(DateFin, maintenant);
    }
    // Remembers what was shown at load. For a record without a period, this is what MajEtatSaisie
    // compares with, as the record has no dates to offer.
    DateDebChargee = ValeurDateDeb;
    DateFinChargee = ValeurDateFin;
    cbForceRepExport->setChecked(e.ForceRepExport != 0);
    EditRepExport->setText(ToQString(FieldText(e.RepExport)));
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(24), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  // Reached after a failure too, so the panel never stays disabled.
  PanelFenetreSaisie->setEnabled(true);
  // The setters above emit change signals while some controls still hold old values; this last
  // call judges the page once everything is loaded.
  MajEtatSaisie();
  return resultat;
}

// --- Modified state --------------------------------------------------------------------

void TFormStockage::MajEtatSaisie() {
  if (!Saisie()) return;
  // Stays false when the index is out of range, so a page without a record shows no pending
  // change.
  bool modifie = false;
  if (IndexEnreg >= 0 && IndexEnreg < TableEnregistreurs.NbEnregistreurs) {
    const TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[IndexEnreg];
    // Today's date shown for a record without a period is no edit: only a date the
    // installer picks is.
    const bool periode = e.DateDebFermeture > 0 && e.DateFinFermeture > 0;
    // Example: a record without a period loaded at 45000.5 has debut = DateDebChargee = 45000.5,
    // equal to ValeurDateDeb, so nothing is modified. Picking the next day makes ValeurDateDeb
    // 45001.5 and the page becomes modified.
    const double debut = periode ? static_cast<double>(e.DateDebFermeture) : DateDebChargee;
    const double fin = periode ? static_cast<double>(e.DateFinFermeture) : DateFinChargee;
    // Each stored field needs its term here: a control left out could be changed without Modifie
    // being set, and ValideSaisie would then return before writing it. Flags are compared as != 0
    // because the record holds numbers, where a value other than 0 counts as checked.
    modifie = SpinDisqueMin->value() != e.DisqueMin ||
              !EqualsNoCase(Texte(EditRep), FieldText(e.RepStockage)) ||
              !EqualsNoCase(Texte(EditRepPoolingFtp), FieldText(e.RepPoolingFtp)) ||
              cbEncodeVolee->isChecked() != (e.EncodeVolee != 0) ||
              cbDetectionSimplifiee->isChecked() != (e.DetectionSimplifiee != 0) ||
              cbFermetureAnnuelle->isChecked() != (e.FermetureAnnuelle != 0) ||
              ValeurDateDeb != debut || ValeurDateFin != fin ||
              cbForceRepExport->isChecked() != (e.ForceRepExport != 0) ||
              !EqualsNoCase(Texte(EditRepExport), FieldText(e.RepExport)) ||
              SpinJoursStockDefaut->value() != e.JoursStockDefaut;
  }
  Modifie = modifie ? 1 : 0;
  MontreBoutons(modifie);
}

// --- Storing ---------------------------------------------------------------------------

bool TFormStockage::ValideSaisie(bool bDemande) {
  // With nothing modified there is nothing to write, and true lets the caller go on.
  if (Modifie == 0) return true;
  // Answering no is not a failure: the record is left untouched, Modifie is cleared so that the
  // question does not come back for the same edits, and true is returned. The controls are not
  // reloaded here.
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    Modifie = 0;
    return true;
  }
  bool resultat = true;
  try {
    if (IndexEnreg < 0 || IndexEnreg >= TableEnregistreurs.NbEnregistreurs) {
      throw std::out_of_range("recorder record not found");
    }
    TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[IndexEnreg];
    e.DisqueMin = SpinDisqueMin->value();
    CopyField(e.RepStockage, Minuscules(EditRep), 200);
    // Shows the folder as the record now holds it, after the lower-casing and the copy limited by
    // the size of 200.
    EditRep->setText(ToQString(FieldText(e.RepStockage)));
    e.JoursStockDefaut = SpinJoursStockDefaut->value();
    CopyField(e.RepPoolingFtp, Minuscules(EditRepPoolingFtp), 200);
    e.EncodeVolee = cbEncodeVolee->isChecked() ? 1 : 0;
    e.DetectionSimplifiee = cbDetectionSimplifiee->isChecked() ? 1 : 0;
    e.FermetureAnnuelle = cbFermetureAnnuelle->isChecked() ? 1 : 0;
    // The values behind the pickers are stored, time of day included. For a record without a
    // period this writes the dates shown at load, and from then on MajEtatSaisie compares with the
    // record's own dates.
    e.DateDebFermeture = ValeurDateDeb;
    e.DateFinFermeture = ValeurDateFin;
    e.ForceRepExport = cbForceRepExport->isChecked() ? 1 : 0;
    CopyField(e.RepExport, Minuscules(EditRepExport), 200);
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(21), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  // Marks the configuration as changed. Modifie is not cleared here after a store: ButtonOkClick
  // calls MajEtatSaisie, which finds controls and record equal and clears it.
  ConfigModifiee = true;
  return resultat;
}

// --- Buttons ---------------------------------------------------------------------------

void TFormStockage::ButtonOkClick() {
  // A folder edit being typed in loses the focus, which lower-cases it (also when the
  // window is not the active one and no focus event comes).
  QWidget* avant = focusWidget();
  SpinDisqueMin->setFocus();
  // Only the edit that had the focus is treated, and if eventFilter has already lower-cased it,
  // the texts are equal and nothing is set.
  for (QLineEdit* e : {EditRep, EditRepPoolingFtp, EditRepExport}) {
    if (e == avant && Minuscules(e) != Texte(e)) e->setText(ToQString(Minuscules(e)));
  }
  // Stores without asking, as clicking Ok is the answer. SauveTempo is called only if the store
  // succeeded and the main settings window exists.
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  MajEtatSaisie();
}

void TFormStockage::ButtonCancelClick() {
  // Cancel needs no saved copy: until ValideSaisie runs, the record still holds the former values,
  // so loading it again undoes the edits. Any answer but yes leaves the page as it is.
  if (plat::dialogs::ShowMessage(MessagePage(29), MessagePage(7), plat::dialogs::MB_YESNO) ==
      plat::dialogs::IDYES) {
    ChargeSaisie();
  }
}

void TFormStockage::BtnSelRepClick() {
  ChoisitRepertoire(EditRep);
}

void TFormStockage::QSBouton1Click() {
  ChoisitRepertoire(EditRepPoolingFtp);
}

void TFormStockage::QSBouton2Click() {
  ChoisitRepertoire(EditRepExport);
}

// Shared by the three folder buttons; the edit passed in gives the starting folder and receives
// the choice. If the service returns false, the edit keeps its text.
void TFormStockage::ChoisitRepertoire(QLineEdit* edit) {
  try {
    std::string depart = Texte(edit);
    // A folder that does not exist is not passed on as the starting point; the dialog then gets an
    // empty path. The edit itself is not changed by this.
    if (!depart.empty() && !plat::paths::DirectoryExists(depart)) depart.clear();
    std::string choisi;
    if (services_.ChoisitRepertoire(this, depart, choisi)) {
      // Lower-cased at once, because a text set by program goes through no loss of focus and
      // eventFilter would not treat it.
      edit->setText(ToQString(LowerCase(choisi)));
    }
  } catch (const std::exception&) {
    // An error while choosing is only reported; it does not leave the click handler, and the page
    // stays usable.
    SignaleMessage("BtnSelRepClick", "", 0, false);
  }
  MajEtatSaisie();
}
