// The owners of the viewer's state that the window's features and the threads share: the
// channel set, the tile set, the site model, the playback cursor and the wait tables. The
// start-up makes the one bundle of the process (ProprietairesDuProcessus) and hands it down:
// to the main window at its creation (TLecteurPrincipale::Proprietaires), to the mosaic when
// it is bound, to the threads and the modules it builds. A class or routine handed an owner
// uses that one only, so a test can hand fresh objects of its own.
#pragma once

#include "viewer/core/channel_set.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/live/tile_set.h"

struct TProprietaires {
  TJeuVoies& Voies;
  TTuiles& JeuTuiles;
  TModeleSites& Sites;
  TLectureMagneto& Lecture;
  TDelaisViewer& Delais;
};

// The process's own owners (those the start-ups hand down and the state renewal makes fresh).
const TProprietaires& ProprietairesDuProcessus();
