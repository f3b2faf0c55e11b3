// What Qt's file dialog shows in French, as the test driver reads it from a program under test
// (tests/support/pilote): its captions and column titles (the driver's "textes"), and the
// lines of its list ("lignes": name, size, type and date joined by "|"), where a folder is a
// "Dossier" and sizes and dates are written the French way.
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QString>
#include <string>

namespace testing_support {

// textes: the driver's "textes" while the dialog shows; lignes: its "lignes" of the dialog's
// list, which holds the folder dossier (a full path) and the file nomFichier of taille bytes
// and of that type (as the shared MIME database names it in French, "" for any).
inline void VerifieDialogueFichiersFr(const std::string& textes, const std::string& lignes,
                                      const std::string& dossier, const std::string& nomFichier,
                                      qint64 taille, const std::string& type) {
  for (const char* attendu :
       {"QFileDialog|lookInLabel|label|Voir dans :",
        "QFileDialog|fileNameLabel|label|&Nom de fichier :",
        "QFileDialog|fileTypeLabel|label|Fichiers de type :", "QFileDialog|treeView|entete|Nom",
        "QFileDialog|treeView|entete|Taille", "QFileDialog|treeView|entete|Type",
        "QFileDialog|treeView|entete|Derni\xC3\xA8re modification"}) {
    EXPECT_NE(textes.find(attendu), std::string::npos) << attendu << " in\n" << textes;
  }
  const QLocale fr(QLocale::French);
  const QFileInfo infos(QString::fromStdString(dossier));
  const std::string date = fr.toString(infos.lastModified(), QLocale::ShortFormat).toStdString();
  EXPECT_NE(lignes.find(infos.fileName().toStdString() + "||Dossier|" + date), std::string::npos)
      << lignes;
  EXPECT_NE(lignes.find(nomFichier + "|" + fr.formattedDataSize(taille).toStdString() + "|" + type),
            std::string::npos)
      << lignes;
}

}  // namespace testing_support
