// The mosaic's modules of a test that follows none of them: each does nothing (the right to
// change the mosaic is granted). Tests set the ones they follow.
#pragma once

#include "viewer/live/mosaic.h"

inline TModulesMosaique ModulesMosaiqueMuets() {
  return {
      .DroitModifAffichage = [] { return true; },
      .MarqueBarreHeuresPerimee = [] {},
      .DemarreTimerNettoie = [] {},
      .QuittePleinEcran = [] {},
      .StoppeMagneto = [] {},
      .EffaceSelection = [] {},
      .MajBarreHeuresMagneto = [] {},
      .MajBarreHeures = [] {},
      .AfficheLogoTuile = [](int) {},
      .AfficheImageConnexion = [](int) {},
      .EffaceAlarmesTuiles = [] {},
      .MajIconesTuiles = [] {},
      .ReinitTuile = [](int, bool) {},
      .DetruitObjetsPlan = [](int) {},
      .CreeObjetsPlan = [](int, const void*) {},
      .PositionneObjetsPlan = [] {},
      .PlaceFenetresMesures = [](int) {},
      .MasqueMultiVues = [] {},
      .FermeVignette = [] {},
      .AnnuleGlisser = [] {},
      .DemarreTimerInitMonitoring = [] {},
      .DemarreTimerInitTaille = [] {},
      .FixeTailleReelle = [](bool) {},
      .Log = [](const char*) {},
  };
}
