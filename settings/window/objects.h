// The object commands of the settings main window: adding, deleting and duplicating the
// configuration objects (users, cameras, maps, input/output devices, scheduled outputs,
// alarm recipients, alarm rules, cash registers, access controls, measuring points and the
// monitoring screens of the site).
//
// Each command validates the open pages first, is refused in restricted mode, changes one
// table of the store, clears every reference that other records keep to a deleted record,
// marks the configuration modified and rebuilds the settings tree with a sensible item
// selected. Deletions and the duplication act on the tree's selected item, read through its
// hidden row; additions on the table as a whole.
//
// Everything runs on the main thread, one command at a time; no lock is taken.
#pragma once

#include <cstdint>
#include <functional>

class TFormReglage;

// The object kinds, as the commands and DernierNoeud know them.
enum class TGenreObjet : int {
  Utilisateur,
  Camera,
  Plan,
  Peripherique,
  Telecommande,
  Destinataire,
  Alarme,
  Caisse,
  Acces,
  Mesures,
  Ecran,
};

void AjouteUtilisateur(TFormReglage* fenetre);
void AjouteCamera(TFormReglage* fenetre);
void AjoutePlan(TFormReglage* fenetre);
void AjoutePeripherique(TFormReglage* fenetre);
void AjouteTelecommande(TFormReglage* fenetre);
void AjouteDestinataire(TFormReglage* fenetre);
void AjouteAlarme(TFormReglage* fenetre);
void AjouteCaisse(TFormReglage* fenetre);
void AjouteAcces(TFormReglage* fenetre);
void AjouteMesures(TFormReglage* fenetre);
void AjouteEcran(TFormReglage* fenetre);

void SupprimeUtilisateur(TFormReglage* fenetre);
void SupprimeCamera(TFormReglage* fenetre);
void SupprimePlan(TFormReglage* fenetre);
void SupprimePeripherique(TFormReglage* fenetre);
void SupprimeTelecommande(TFormReglage* fenetre);
void SupprimeDestinataire(TFormReglage* fenetre);
void SupprimeAlarme(TFormReglage* fenetre);
void SupprimeCaisses(TFormReglage* fenetre);
void SupprimeAcces(TFormReglage* fenetre);
void SupprimeMesures(TFormReglage* fenetre);
// Deletes the screen whose monitoring page is open, whatever item is selected.
void SupprimeEcran(TFormReglage* fenetre);

// Copies the camera whose page was opened last, as many times as the duplicate-count dialog
// asks (at most up to 100 cameras).
void DupliqueCamera(TFormReglage* fenetre);

// Index of the last tree item whose hidden row is of the kind, -1 when none.
int DernierNoeud(TFormReglage* fenetre, TGenreObjet genre);

// Removes the references that other records keep to a deleted record (the tables as they
// are; nothing else changes). Exposed for the tests of the reference rules.
void NettoieReferencesCamera(std::uint32_t idCamera);
void NettoieReferencesPlan(std::uint32_t idPlan);
void NettoieReferencesPeripherique(std::uint32_t idPeripherique);
void NettoieReferencesDestinataire(std::uint32_t idDestinataire);

// The program's duplicate-count dialog (TFormDupliquer beside the window, modal).
void DemandeNbDuplicationsDialogue(TFormReglage* fenetre);
