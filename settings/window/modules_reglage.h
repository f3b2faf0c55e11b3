// The modules the settings program's main window and its dialogs call, built by the program's
// start-up (ModulesReglageProgramme, winmain.h) and given to the window when it is made; the
// window keeps them and hands each feature and dialog what it needs. Tests build their own
// (the program's, with the ones they follow replaced).
//
// A module the program always has is a TRequis: a start-up that leaves one out does not
// compile. Only the modules that may be absent are plain functions, where empty does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "suite/requis.h"

class QWidget;
class TFormReglage;

struct TModulesReglage {
  // Ends the process at once with the exit code (the close with an administrator logged in:
  // neither the window's close handlers nor the end block run). When it returns (tests), the
  // window stays open.
  TRequis<void(int code)> TermineProcessus;

  // The preview switch of the page dispatcher and of the window's close: releases the
  // preview of a camera, and points it at another one (the preview link in the program).
  TRequis<bool(QWidget* fenetre, std::int32_t idCamera)> DeconnecteCamera;
  TRequis<bool(QWidget* fenetre, std::int32_t& courante, const std::int32_t& voulue,
               std::int32_t& affichee)>
      ChangeCamera;

  // The duplicate-count dialog of the camera duplication: shown modally beside the window;
  // leaves the number of copies asked in NbDuplications (0 when cancelled).
  TRequis<void(TFormReglage* fenetre)> DemandeNbDuplications;

  // How the tree's action nodes start outside programs; each returns false when the program
  // could not be started (which the tree does not report). Opens a web address with the
  // desktop's browser; runs a program from its argument vector (argv[0] looked up in PATH).
  TRequis<bool(const std::string& adresse)> OuvreAdresse;
  TRequis<bool(const std::vector<std::string>& argv)> LanceProgramme;

  // The skin editor's colour dialog (preset with the current colour value; returns the
  // chosen one, or the preset when cancelled) and its open-file dialog (platform filter
  // "Name (*.ext)|*.ext|...", initial local folder; the chosen file's local path, empty when
  // cancelled).
  TRequis<std::int32_t(QWidget* owner, std::int32_t courante)> ChoisitCouleurSkin;
  TRequis<std::string(QWidget* owner, const std::string& filtre, const std::string& dossier)>
      ChoisitFichierSkin;

  // Writes the language tables into the open pages (the program's: the page dispatcher's
  // pass over the registered kinds), and adds what those pages put into the window's menus.
  TRequis<void(TFormReglage* fenetre)> AppliqueLanguePages;

  // --- Modules that may be absent ---
  // The login dialog: shown modally with the window as owner; sets AdministrateurConnecte on
  // success. Empty: a login the command line does not settle is refused.
  std::function<void(TFormReglage* fenetre)> DialogueLogin;
  // The camera search of the "Fichier" menu, opened by itself shortly after the window is
  // shown when the configuration has no camera. Empty: it is not opened at start.
  std::function<void(TFormReglage* fenetre)> RechercheCamerasDemarrage;
  // Called inside the guarded part of every object command before it touches a table (tests
  // make it throw to reach the exception paths). Empty in the program.
  std::function<void(const char* routine)> AvantModification;
};
