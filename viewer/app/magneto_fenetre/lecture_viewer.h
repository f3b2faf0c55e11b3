// Playback in the viewer program: registers the factories of the playback thread kinds (video
// playback, reduced slow-link playback, recorded sound and its output, the ticket and
// comparison players) with what the start-up gives them: their readers of the viewer's values
// and the windows they redraw besides their tiles. The measure windows and their playback
// thread belong to the overlay module (incrustations.*). Called by InstalleFabriquesViewer.
#pragma once

#include "viewer/core/channel_set.h"
#include "viewer/live/th_son.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/th_magneto_adsl_reduit.h"
#include "viewer/playback/th_magneto_voie.h"

// What the playback threads are made with, built by the start-up.
struct TLectureViewer {
  // The channel set the threads play on and the playback cursor they follow (and the speed, for
  // the video playback): the start-up's owners.
  TJeuVoies& Voies;
  TLectureMagneto& Curseur;
  TModulesMagnetoVoie Magneto;  // video playback
  TModulesReduit Reduit;        // reduced slow-link playback
  // The recorded-sound and ticket threads' values (local reading, the comparison's sides).
  LecteurEnvironnementLecture Lecture;
  // The tile's sound output, when no other module registered one.
  LecteurEnvironnementSon Son;
};

void InstalleLectureViewer(const TLectureViewer& lecture);
