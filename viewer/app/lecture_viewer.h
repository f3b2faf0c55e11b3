// Playback in the viewer program: registers the factories of the playback thread kinds (video
// playback, reduced slow-link playback, recorded sound and its output, measure playback),
// plugs the viewer's globals into the readers of the playback threads, creates the measure
// windows of the measure overlay family, and installs the playback panel and the search
// dialog. Called by InstalleFabriquesViewer.
#pragma once

void InstalleLectureViewer();
