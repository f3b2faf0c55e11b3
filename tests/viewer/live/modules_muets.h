// The modules of the live pipeline for a test that follows none of them: each does nothing
// (the right to change the mosaic is granted). Tests set the ones they follow.
#pragma once

#include "viewer/live/mosaic.h"
#include "viewer/live/th_affichage.h"
#include "viewer/live/th_decode_client.h"

// The display thread's default values and redraws besides its tile.
inline TModulesAffichage ModulesAffichageMuets() {
  return {
      .Environnement = EnvironnementAffichageParDefaut,
      .CibleRecherche = []() -> TImageTuile* { return nullptr; },
      .AfficheMultiVues = [](int) {},
      .AfficheZoomLive = [] {},
      .MajListeAlarmes = [] {},
      .PleineTaille = [](int) { return false; },
  };
}

// The decoding thread's: the default values, the default motion-JPEG decoding, no bad-stream
// picture.
inline TModulesDecodage ModulesDecodageMuets() {
  return {
      .Environnement = EnvironnementDecodageParDefaut,
      .AfficheFluxInvalide = [](int, int) {},
      .AfficheMultiVues = [](int) {},
      .AfficheZoomLive = [] {},
  };
}

// The mosaic's: the default values.
inline TModulesMosaique ModulesMosaiqueMuets() {
  return {
      .Environnement = [] { return EnvironnementMosaiqueParDefaut(ModeleSites); },
      .DroitModifAffichage = [] { return true; },
      .MarqueBarreHeuresPerimee = [] {},
      .DemarreTimerNettoie = [] {},
      .QuittePleinEcran = [] {},
      .StoppeMagneto = [] {},
      .EffaceSelection = [] {},
      .MajBarreHeuresMagneto = [] {},
      .AfficheLogoTuile = [](int) {},
      .AfficheImageConnexion = [](int) {},
      .EffaceAlarmesTuiles = [] {},
      .MajIconesTuiles = [] {},
      .ReinitTuile = [](int, bool) {},
      .DetruitObjetsPlan = [](int) {},
      .CreeObjetsPlan = [](int, const void*) {},
      .PositionneObjetsPlan = [] {},
      .MasqueFenetresMesures = [](int) {},
      .MasqueMultiVues = [] {},
      .FermeVignette = [] {},
      .AnnuleGlisser = [] {},
      .DemarreTimerInitTaille = [] {},
      .FixeTailleReelle = [](bool) {},
      .Log = [](const char*) {},
  };
}
