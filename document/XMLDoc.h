#pragma once
// The XML document object that holds the station document: a pugixml tree (it keeps attribute
// order) behind node handles, our own text layout, and the value conversions of attribute texts.
//
// Handles (IXMLNode and the typed IXMLZOKI_Station... handles) are shared pointers to node
// wrappers. The document owns its tree; when the tree is discarded (a load, a close, the document's
// destruction) or a node is deleted from it, every wrapper of the discarded nodes is marked dead,
// and any later use of such a handle raises EXMLDocError instead of touching freed memory.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace zoki {

// A node used after its document was closed or reloaded, or after it was deleted; a text element
// that does not hold a single text node.
class EXMLDocError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An attribute text that the requested type cannot be made from (the platform's variant error).
class EVariantTypeCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A node asked for an interface its class does not implement.
class EIntfCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that is not a well-formed document; the message names the reason, the line and column.
class EDOMParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TXMLDocument;
class TXMLNode;
class TXMLTree;
using IXMLNode = std::shared_ptr<TXMLNode>;
// Makes the wrapper of one node; each node class has one, used by the child registrations.
using TXMLNodeFactory = IXMLNode (*)(TXMLTree* tree, pugi::xml_node node);

template <class T>
IXMLNode MakeXMLNode(TXMLTree* tree, pugi::xml_node node) {
  return std::make_shared<T>(tree, node);
}

// The child list of a node: every child node (elements, text, comments) in document order.
class TXMLNodeList {
 public:
  int Count() const;
  IXMLNode Nodes(int index) const;               // an invalid index raises EXMLDocError
  IXMLNode FindNode(const QString& name) const;  // first child element of that name, or nullptr
  void Delete(const QString& name);              // removes the first child element of that name

 private:
  friend class TXMLNode;
  explicit TXMLNodeList(IXMLNode owner) : owner_(std::move(owner)) {}
  IXMLNode owner_;
};

// The attribute list of an element, in document order.
class TXMLAttributeList {
 public:
  int Count() const;
  QString Name(int index) const;
  QString Value(int index) const;
  // Looks an attribute up by name; a missing one is added with an empty value (a change).
  QString Nodes(const QString& name) const;

 private:
  friend class TXMLNode;
  explicit TXMLAttributeList(IXMLNode owner) : owner_(std::move(owner)) {}
  IXMLNode owner_;
};

// The generic node wrapper. Typed node classes derive from it and only add accessors.
class TXMLNode : public std::enable_shared_from_this<TXMLNode> {
 public:
  TXMLNode(TXMLTree* tree, pugi::xml_node node);
  virtual ~TXMLNode();
  TXMLNode(const TXMLNode&) = delete;
  TXMLNode& operator=(const TXMLNode&) = delete;

  // False once the node's tree was discarded or the node deleted.
  bool Alive() const { return alive_; }
  TXMLDocument* OwnerDocument() const;

  // Element name; "#text", "#cdata-section", "#comment" for the other kinds; the target of a PI.
  QString NodeName() const;
  bool IsTextElement() const;  // an element holding exactly one text or CDATA node
  IXMLNode ParentNode();       // nullptr for the root element

  bool HasAttribute(const QString& name) const;
  // The attribute's text, or a null variant when the element has no such attribute.
  QVariant Attributes(const QString& name) const;
  // Sets an attribute from a string, integer, double, float or Boolean (converted as the
  // document writes values); a null variant removes the attribute.
  void SetAttribute(const QString& name, const QVariant& value);

  TXMLNodeList ChildNodes();
  TXMLAttributeList AttributeNodes();
  IXMLNode AddChild(const QString& name);  // appended as the last child

  // The text of an element that holds a single text or CDATA node (an empty element gets an
  // empty text node first); anything else raises EXMLDocError.
  QString Text();
  void SetText(const QString& value);

 protected:
  // Which class wraps the child elements of this name (called by typed constructors).
  void RegisterChildNode(const char* name, TXMLNodeFactory factory);

  // Accessor helpers of the typed classes.
  template <class T>
  std::shared_ptr<T> ChildAs(const char* name) {
    auto typed = std::dynamic_pointer_cast<T>(ChildElement(name));
    if (!typed) throw EIntfCastError("Interface not supported");
    return typed;
  }
  IXMLNode ChildElement(const char* name);  // finds or appends the first child of that name
  QString GetTextAttr(const char* name);
  std::int32_t GetInt32Attr(const char* name);
  std::int64_t GetInt64Attr(const char* name);
  float GetSingleAttr(const char* name);
  bool GetBooleanAttr(const char* name);
  void SetTextAttr(const char* name, const QString& value);
  void SetInt32Attr(const char* name, std::int32_t value);
  void SetInt64Attr(const char* name, std::int64_t value);
  void SetSingleAttr(const char* name, float value);
  void SetBooleanAttr(const char* name, bool value);
  QString GetTextElement(const char* name);
  void SetTextElement(const char* name, const QString& value);

 private:
  friend class TXMLTree;
  friend class TXMLNodeList;
  friend class TXMLAttributeList;
  friend class TXMLDocument;

  TXMLTree* tree() const;  // raises EXMLDocError when the handle is stale
  pugi::xml_node node() const;
  pugi::xml_node elementNode() const;  // raises when the node is not an element
  TXMLNodeFactory childFactory(const char* name) const;
  pugi::xml_attribute lookupAttr(const char* name, bool* created);

  TXMLTree* tree_;
  pugi::xml_node node_;
  bool alive_ = true;
  std::vector<std::pair<QByteArray, TXMLNodeFactory>> childClasses_;
};

// Where the live document came from; only a document from a file is ever written back on close.
enum class TXMLSource { None, File, Stream, Text };

class TXMLDocument : public QObject {
  Q_OBJECT
 public:
  explicit TXMLDocument(QObject* parent = nullptr);
  ~TXMLDocument() override;

  bool Active() const { return tree_ != nullptr; }
  // Activating an inactive document gives an empty one; deactivating closes it.
  void SetActive(bool active);
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  // With auto-save, a modified document loaded from a file is written back to it on close.
  bool AutoSave() const { return autoSave_; }
  void SetAutoSave(bool on) { autoSave_ = on; }
  QString FileName() const { return fileName_; }
  TXMLSource Source() const { return source_; }

  // Every load closes the open document first (with auto-save), then parses; a parse error
  // raises EDOMParseError and leaves the document closed.
  void LoadFromFile(const QString& fileName);
  void LoadFromStream(const QByteArray& bytes);  // bytes in the encoding they declare
  void LoadFromXML(const QString& text);
  // Closes the document (with auto-save) and forgets its file name.
  void ClearXML();

  // Writes the document text, UTF-8 encoded, replacing the file atomically; clears Modified and
  // keeps the file name and source.
  void SaveToFile(const QString& fileName);

  // The document text (empty when inactive): a declaration naming windows-1252, one element per
  // line, two spaces per level, CR LF line ends. Characters outside Windows-1252 are written as
  // character references, so AnsiXML() loses nothing. The text is well-formed XML 1.0: control
  // characters other than tab, line feed and carriage return never reach it (the setters drop
  // them, and so does every load).
  QString XML() const;
  QByteArray AnsiXML() const;

  // The root element (nullptr when the document has none), wrapped by the class registered for
  // its name with the document, or by the generic class.
  IXMLNode DocumentElement();
  // Registers the class of a root element name (a second registration replaces the first).
  void RegisterDocBinding(const QString& name, TXMLNodeFactory factory);
  // Drops the cached node wrappers so that new ones are made under the current registrations;
  // handles already taken stay valid.
  void ResetWrappers();
  // Appends the root element of an empty document (a change).
  IXMLNode CreateDocumentElement(const QString& name);

 signals:
  void AfterOpen();
  void BeforeClose();
  void AfterClose();
  void AfterNodeChange();
  // A value set into the document held characters an XML 1.0 document cannot carry (control
  // characters other than tab, line feed and carriage return); they were dropped. `where` names
  // the attribute or element.
  void CharactersDropped(const QString& where);

 private:
  friend class TXMLTree;
  void close();
  void open(std::unique_ptr<pugi::xml_document> doc, TXMLSource source, const QString& fileName);
  void nodeChanged();

  std::unique_ptr<TXMLTree> tree_;
  bool modified_ = false;
  bool autoSave_ = false;
  QString fileName_;
  TXMLSource source_ = TXMLSource::None;
  std::vector<std::pair<QByteArray, TXMLNodeFactory>> docBindings_;
};

// Value conversions of attribute texts, under the process's locale (QLocale()).
// General format of a double with 15 significant digits ("0.100000001490116", "1E15", "INF").
QString FormatGeneral(double value, QChar decimalSeparator);
QString FormatGeneral(double value);
// Parsers raise EVariantTypeCastError; an empty text counts as null.
std::int32_t XMLToInt32(const QString& text);
std::int64_t XMLToInt64(const QString& text);
float XMLToSingle(const QString& text);
bool XMLToBoolean(const QString& text);
QString VariantToXML(const QVariant& value);

// Document text layout. `ansi`: declare windows-1252 and escape what it cannot hold; otherwise
// declare UTF-8.
QString FormatXMLText(const pugi::xml_document& doc, bool ansi);
// Parses document bytes, honouring a byte-order mark or the declared encoding.
std::unique_ptr<pugi::xml_document> ParseXMLBytes(const QByteArray& bytes);
// The text of document bytes, decoded as ParseXMLBytes decodes them; raises EDOMParseError for
// bytes that are not the encoding they declare.
QString DecodeXMLBytes(const QByteArray& bytes);
std::unique_ptr<pugi::xml_document> ParseXMLText(const QString& text);

}  // namespace zoki
