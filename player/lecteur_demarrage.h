// The player's start-up and end (WinMain): channel 0's buffers and locks, the command line,
// the folders, the four threads on channel 0 (playback, sound output, recorded sound,
// measures), the main window and its two measure windows, the message loop, then the stop
// flag, a short wait and the threads deleted in creation order.
#pragma once

#include <string>

class Th_Lecteur_Magneto;
class TH_Son;
class ThMagnetoSon;
class ThMagnetoMesures;

extern Th_Lecteur_Magneto* ThLecteur;
extern TH_Son* ThSonLecteur;
extern ThMagnetoSon* ThMagnetoSonLecteur;
extern ThMagnetoMesures* ThMesuresLecteur;

// Steps 1 to 5: everything before the window (the tests call them one by one).
void PrepareLecteur(const std::string& ligneCommande);
void CreeThreadsLecteur();
// Step 7 after the loop.
void TermineLecteur();
// The whole program; the exit code of the message loop.
int WinMainLecteur(const std::string& ligneCommande);
