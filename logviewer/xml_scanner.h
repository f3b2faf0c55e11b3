// Event scanner of an XML document, over Qt's stream reader: start tags, end tags and text
// content are handed to callbacks in document order, as code page 1252 texts.
//
// The document's bytes are decoded as its declaration says: UTF-8 (or UTF-16 with a byte
// order mark) when it names UTF-8 or when it has no declared encoding and the bytes are valid
// UTF-8, code page 1252 for every other case (the language files of the system are written in
// code page 1252 and declare "windows-1252" or "iso-8859-1"). The text content between two
// tags is delivered once, whole, just before the next tag; with Normalise set it is trimmed
// and content made of blanks only is not delivered.
#pragma once

#include <functional>
#include <string>

namespace logviewer {

class TXmlScanner {
 public:
  std::function<void(const std::string& nom)> OnStartTag;
  std::function<void(const std::string& nom)> OnEndTag;
  std::function<void(const std::string& contenu)> OnContent;
  bool Normalise = true;

  // Loads the document's bytes; false when the file cannot be read.
  bool LoadFromFile(const std::string& chemin);
  void LoadFromBuffer(std::string octets) { octets_ = std::move(octets); }

  // Scans the loaded document to its end or to its first fault; the callbacks of the parts
  // read before a fault have run. False when the document is not well-formed (an empty
  // document, or one holding only its declaration, is not).
  bool Execute();
  // At least one start tag was met by the last Execute.
  bool ElementsLus() const { return elements_; }
  // Qt's text of the fault of the last Execute; empty when it had none.
  const std::string& Erreur() const { return erreur_; }

 private:
  std::string octets_;
  std::string erreur_;
  bool elements_ = false;
};

}  // namespace logviewer
