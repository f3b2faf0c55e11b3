// Playback in the viewer program: registers the factories of the playback thread kinds (video
// playback, reduced slow-link playback, recorded sound and its output, the ticket and
// comparison players) with what the start-up gives them: their readers of the viewer's values
// and the windows they redraw besides their tiles. The measure windows and their playback
// thread belong to the overlay module (incrustations.*). Called by InstalleFabriquesViewer.
#pragma once

#include "viewer/live/proprietaires.h"
#include "viewer/live/th_son.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/th_magneto_adsl_reduit.h"
#include "viewer/playback/th_magneto_voie.h"

// What the playback threads are made with, built by the start-up.
struct TLectureViewer {
  // The start-up's owners: the channel set the threads play on, the playback cursor they follow
  // (and the speed, for the video playback), the tile set (the accelerated display's
  // controls), the site model and the wait tables.
  const TProprietaires& Proprietaires;
  TModulesMagnetoVoie Magneto;  // video playback
  TModulesReduit Reduit;        // reduced slow-link playback
  // The recorded-sound and ticket threads' values (local reading, the comparison's sides).
  LecteurEnvironnementLecture Lecture;
  // The tile's sound output, when no other module registered one.
  LecteurEnvironnementSon Son;
};

void InstalleLectureViewer(const TLectureViewer& lecture);
