/*
 * Wraps a pugixml tree in shared node handles, one per node in TXMLTree's cache, which also tracks
 * every handle so those of a closed, reloaded or deleted subtree raise an error instead of
 * touching freed nodes. Each edit through a handle ends in TXMLTree::Changed, which marks the
 * TXMLDocument modified and raises its signals; a handler may reload, so edits notify last. Values
 * cross as text through FormatGeneral, VariantToXML and the XMLTo conversions. TextWriter writes
 * CRLF-indented text in UTF-8 or Windows-1252 form, and ParseXMLText cleans or refuses what that
 * writer could not carry back, after DecodeXMLBytes picks the encoding.
 */
#include "document/XMLDoc.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Ansi.h"
#include "platform/Files.h"

namespace zoki {

// ---------------------------------------------------------------------------------------------
// The tree behind the handles

class TXMLTree {
 public:
  TXMLTree(TXMLDocument* owner, std::unique_ptr<pugi::xml_document> doc) : owner(owner), doc(std::move(doc)) {}
  // Marks every wrapper still held anywhere as dead before the pugixml document is freed, so a
  // handle that outlives its tree throws from tree() instead of reading freed memory.
  ~TXMLTree() {
    for (auto& weak : all)
      if (auto node = weak.lock()) node->alive_ = false;
  }

  // Returns the cached wrapper when the node has one, so a node always maps to the same handle
  // with its class and registered child factories; the factory only matters when the wrapper is
  // first made.
  IXMLNode Wrap(pugi::xml_node node, TXMLNodeFactory factory) {
    auto found = cache.find(node.internal_object());
    if (found != cache.end()) return found->second;
    IXMLNode made = factory ? factory(this, node) : std::make_shared<TXMLNode>(this, node);
    cache.emplace(node.internal_object(), made);
    // all keeps a weak pointer to every wrapper made; expired ones are pruned only when the vector
    // is full and holds at least 64. Example: at 64 entries with capacity 64 and 60 expired, 4
    // remain before the push.
    if (all.size() >= 64 && all.size() == all.capacity()) {
      std::erase_if(all, [](const std::weak_ptr<TXMLNode>& w) { return w.expired(); });
    }
    all.push_back(made);
    return made;
  }

  // The subtree is about to be freed: no wrapper of it may touch it afterwards.
  void Removing(pugi::xml_node subtree) {
    // pugixml may reuse freed node memory, so the subtree's node addresses are gathered and erased
    // from the cache, letting a node later made at the same address get a fresh wrapper instead of
    // a dead one.
    std::unordered_set<pugi::xml_node_struct*> gone;
    struct Collect : pugi::xml_tree_walker {
      std::unordered_set<pugi::xml_node_struct*>* gone;
      bool for_each(pugi::xml_node& n) override {
        gone->insert(n.internal_object());
        return true;
      }
    } collect;
    collect.gone = &gone;
    // traverse visits only descendants, so the subtree's own node is added by hand.
    gone.insert(subtree.internal_object());
    subtree.traverse(collect);
    for (auto& weak : all) {
      auto node = weak.lock();
      if (node && gone.count(node->node_.internal_object())) node->alive_ = false;
    }
    for (auto* n : gone) cache.erase(n);
  }

  // Raises the document's change notification; then, when the change dropped characters a
  // document cannot carry, names the value that lost them. Its handler may discard this tree (a
  // reload), so callers touch neither the tree nor its nodes afterwards.
  void Changed(bool dropped = false, const QString& where = QString()) {
    // Copied out before notifying, since the handler may destroy this tree and with it the member.
    TXMLDocument* document = owner;
    document->nodeChanged();
    if (dropped) emit document->CharactersDropped(where);
  }

  TXMLDocument* owner;
  std::unique_ptr<pugi::xml_document> doc;
  std::unordered_map<pugi::xml_node_struct*, IXMLNode> cache;
  std::vector<std::weak_ptr<TXMLNode>> all;
};

namespace {

// A node's name or value: QString::fromUtf8 takes a leading U+FEFF for a byte order mark and
// drops it, which would change the node (a processing instruction "\uFEFFxml" became a second
// declaration).
QString fromUtf8(const char* s) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
  return decoder(QByteArrayView(s));
}

// Code points below 0x80 and from 0xA0 to 0xFF stand for the same bytes in Windows-1252; for the
// bytes 0x80 to 0x9F the set holds what FromAnsi decodes them to, built once.
bool inAnsi(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
  static const std::unordered_set<char32_t> high = [] {
    std::unordered_set<char32_t> s;
    for (int b = 0x80; b <= 0x9F; ++b) s.insert(FromAnsi(QByteArray(1, char(b))).at(0).unicode());
    return s;
  }();
  // The set was built from single UTF-16 units, so nothing above U+FFFF can be in it.
  return c <= 0xFFFF && high.count(c);
}

// An element or attribute name that the document text can carry: an XML name whose characters
// all exist in Windows-1252 (names cannot be written as character references).
bool validName(const QString& name) {
  if (name.isEmpty()) return false;
  const auto ucs4 = name.toUcs4();
  for (qsizetype i = 0; i < ucs4.size(); ++i) {
    const char32_t c = ucs4[i];
    // Start characters are ASCII letters, underscore, colon and anything from U+00C0 except U+00D7
    // and U+00F7; later ones add digits, hyphen, period and U+00B7. Example: "a-b" passes, "2a"
    // fails on its first character, and an accented letter passes only where Windows-1252 has it.
    const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
                       (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    const bool more = start || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7;
    if (!(i == 0 ? start : more) || !inAnsi(c)) return false;
  }
  return true;
}

// A character an XML 1.0 document can carry, written out or as a reference: tab, line feed,
// carriage return and everything from U+0020 except the surrogates, U+FFFE and U+FFFF.
bool xmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The text without the characters an XML 1.0 document cannot carry (control characters such as
// U+0001 are not allowed even as references); *dropped tells whether there were any.
QString xmlCharsOnly(const QString& s, bool* dropped = nullptr) {
  bool any = false;
  for (const QChar ch : s)
    if (ch.unicode() < 0x20 || ch.unicode() >= 0xD800) any = true;  // worth a closer look
  QString out;
  bool removed = false;
  if (any) {
    const auto ucs4 = s.toUcs4();
    for (const char32_t c : ucs4) {
      if (xmlChar(c))
        out += QString::fromUcs4(&c, 1);
      else
        removed = true;
    }
  }
  if (dropped) *dropped = removed;
  // When nothing was removed the original string is returned, even after the slow pass.
  return removed ? out : s;
}

bool ansiOnly(const QString& s) {
  for (const char32_t c : s.toUcs4())
    if (!inAnsi(c)) return false;
  return true;
}

// Validated before any change, so a bad name leaves the tree untouched; the UTF-8 bytes are what
// pugixml stores.
QByteArray checkedName(const QString& name) {
  if (!validName(name))
    throw EXMLDocError(QStringLiteral("\"%1\" is not a valid XML name").arg(name).toStdString());
  return name.toUtf8();
}


// Looks at direct children only, skips every kind but elements, and returns the first match or a
// null node.
pugi::xml_node firstChildElement(pugi::xml_node parent, const char* name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && std::strcmp(c.name(), name) == 0) return c;
  return {};
}

bool isTextKind(pugi::xml_node n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

[[noreturn]] void raiseNotSingleText(pugi::xml_node el) {
  throw EXMLDocError(
      QStringLiteral("Element \"%1\" does not contain a single text node").arg(fromUtf8(el.name())).toStdString());
}

// The text node of a text element: an empty one is added to an element without children.
pugi::xml_node textNodeOf(pugi::xml_node el, bool* changed) {
  // Only a childless element gets a text node; *changed is set but never cleared, so the caller's
  // starting value carries through.
  if (!el.first_child()) {
    el.append_child(pugi::node_pcdata);
    *changed = true;
  }
  pugi::xml_node only = el.first_child();
  // Any other content, such as two children or a sole comment or child element, is refused rather
  // than altered.
  if (only.next_sibling() || !isTextKind(only)) raiseNotSingleText(el);
  return only;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Node wrappers

TXMLNode::TXMLNode(TXMLTree* tree, pugi::xml_node node) : tree_(tree), node_(node) {}

TXMLNode::~TXMLNode() = default;

TXMLTree* TXMLNode::tree() const {
  // Every accessor passes through here, so a handle marked dead by the tree's destructor or by
  // Removing throws on its first use.
  if (!alive_)
    throw EXMLDocError("XML node used after its document was closed or reloaded, or after the node was deleted");
  return tree_;
}

pugi::xml_node TXMLNode::node() const {
  tree();
  return node_;
}

pugi::xml_node TXMLNode::elementNode() const {
  pugi::xml_node n = node();
  if (n.type() != pugi::node_element)
    throw EXMLDocError(QStringLiteral("Node \"%1\" is not an element").arg(NodeName()).toStdString());
  return n;
}

TXMLDocument* TXMLNode::OwnerDocument() const { return tree()->owner; }

QString TXMLNode::NodeName() const {
  const pugi::xml_node n = node();
  // Text, CDATA, comment and document nodes get fixed DOM-style names; elements and processing
  // instructions give their own.
  switch (n.type()) {
    case pugi::node_pcdata: return QStringLiteral("#text");
    case pugi::node_cdata: return QStringLiteral("#cdata-section");
    case pugi::node_comment: return QStringLiteral("#comment");
    case pugi::node_document: return QStringLiteral("#document");
    default: return fromUtf8(n.name());
  }
}

// Read-only: unlike Text, it never adds a text node, so an empty element answers false.
bool TXMLNode::IsTextElement() const {
  const pugi::xml_node n = node();
  return n.type() == pugi::node_element && n.first_child() && !n.first_child().next_sibling() &&
         isTextKind(n.first_child());
}

IXMLNode TXMLNode::ParentNode() {
  TXMLTree* t = tree();
  const pugi::xml_node parent = node_.parent();
  // The root element's parent is the document node, which is not exposed, so the root answers
  // null.
  if (!parent || parent.type() == pugi::node_document) return nullptr;
  // A parent not yet wrapped gets a plain TXMLNode, since no factory is known here; one wrapped
  // before keeps its class.
  return t->Wrap(parent, nullptr);
}

bool TXMLNode::HasAttribute(const QString& name) const {
  // The name is not validated on lookup; a name that cannot exist simply finds nothing.
  return bool(elementNode().attribute(name.toUtf8().constData()));
}

QVariant TXMLNode::Attributes(const QString& name) const {
  const pugi::xml_attribute a = elementNode().attribute(name.toUtf8().constData());
  if (!a) return QVariant();
  return QVariant(fromUtf8(a.value()));
}

void TXMLNode::SetAttribute(const QString& name, const QVariant& value) {
  TXMLTree* t = tree();
  pugi::xml_node el = elementNode();
  const QByteArray key = checkedName(name);
  // An invalid QVariant removes the attribute, and notifies only if there was one to remove.
  if (!value.isValid()) {
    const pugi::xml_attribute a = el.attribute(key.constData());
    if (!a) return;
    el.remove_attribute(a);
    t->Changed();
    return;
  }
  bool dropped = false;
  // VariantToXML throws for unsupported types before the tree is touched; dropped characters are
  // reported under the attribute's name.
  const QByteArray text = xmlCharsOnly(VariantToXML(value), &dropped).toUtf8();
  pugi::xml_attribute a = el.attribute(key.constData());
  // An existing attribute is rewritten in place and keeps its position; a new one goes last.
  if (!a) a = el.append_attribute(key.constData());
  a.set_value(text.constData());
  t->Changed(dropped, name);
}

TXMLNodeList TXMLNode::ChildNodes() {
  tree();
  // The list holds this handle and reads the children anew on each call rather than copying them
  // now.
  return TXMLNodeList(shared_from_this());
}

TXMLAttributeList TXMLNode::AttributeNodes() {
  elementNode();
  return TXMLAttributeList(shared_from_this());
}

// Always appends, even when a child of that name exists, unlike ChildElement; the wrapper comes
// from the factory registered under the name.
IXMLNode TXMLNode::AddChild(const QString& name) {
  TXMLTree* t = tree();
  const QByteArray key = checkedName(name);
  pugi::xml_node child = elementNode().append_child(key.constData());
  IXMLNode made = t->Wrap(child, childFactory(key.constData()));
  t->Changed();
  return made;
}

QString TXMLNode::Text() {
  TXMLTree* t = tree();
  bool changed = false;
  const QString value = fromUtf8(textNodeOf(elementNode(), &changed).value());
  // Reading an empty element adds an empty text node, which counts as a change and marks the
  // document modified.
  if (changed) t->Changed();
  return value;
}

void TXMLNode::SetText(const QString& value) {
  TXMLTree* t = tree();
  bool changed = false, dropped = false;
  const QString name = NodeName();
  textNodeOf(elementNode(), &changed).set_value(xmlCharsOnly(value, &dropped).toUtf8().constData());
  // Notifies even when the new text equals the old.
  t->Changed(dropped, name);
}

// Replaces a factory already registered under the name, so each name has at most one.
void TXMLNode::RegisterChildNode(const char* name, TXMLNodeFactory factory) {
  for (auto& entry : childClasses_) {
    if (entry.first == name) {
      entry.second = factory;
      return;
    }
  }
  childClasses_.emplace_back(QByteArray(name), factory);
}

TXMLNodeFactory TXMLNode::childFactory(const char* name) const {
  for (const auto& entry : childClasses_)
    if (entry.first == name) return entry.second;
  return nullptr;
}

// Finds or creates the first child element of that name; the name is not validated, and only a
// creation notifies.
IXMLNode TXMLNode::ChildElement(const char* name) {
  TXMLTree* t = tree();
  pugi::xml_node el = elementNode();
  pugi::xml_node child = firstChildElement(el, name);
  const bool created = !child;
  if (created) child = el.append_child(name);
  IXMLNode made = t->Wrap(child, childFactory(name));
  if (created) t->Changed();
  return made;
}

// Creates the attribute, empty, when absent; *created tells the caller to notify.
pugi::xml_attribute TXMLNode::lookupAttr(const char* name, bool* created) {
  pugi::xml_node el = elementNode();
  pugi::xml_attribute a = el.attribute(name);
  *created = !a;
  if (!a) a = el.append_attribute(name);
  return a;
}

QString TXMLNode::GetTextAttr(const char* name) {
  TXMLTree* t = tree();
  bool created = false;
  const QString value = fromUtf8(lookupAttr(name, &created).value());
  // Reading a missing attribute therefore adds it with an empty value and marks the document
  // modified.
  if (created) t->Changed();
  return value;
}

// A missing attribute reads as empty text, which the conversions refuse: GetInt32Attr on it raises
// EVariantTypeCastError from type Null, after the empty attribute was added.
std::int32_t TXMLNode::GetInt32Attr(const char* name) { return XMLToInt32(GetTextAttr(name)); }
std::int64_t TXMLNode::GetInt64Attr(const char* name) { return XMLToInt64(GetTextAttr(name)); }
float TXMLNode::GetSingleAttr(const char* name) { return XMLToSingle(GetTextAttr(name)); }
bool TXMLNode::GetBooleanAttr(const char* name) { return XMLToBoolean(GetTextAttr(name)); }

void TXMLNode::SetTextAttr(const char* name, const QString& value) { SetAttribute(QString::fromUtf8(name), value); }
// The typed setters all go through SetAttribute, so the name is validated and the value formatted
// by VariantToXML.
void TXMLNode::SetInt32Attr(const char* name, std::int32_t value) {
  SetAttribute(QString::fromUtf8(name), QVariant::fromValue<qint32>(value));
}
void TXMLNode::SetInt64Attr(const char* name, std::int64_t value) {
  SetAttribute(QString::fromUtf8(name), QVariant::fromValue<qint64>(value));
}
// Widened to double and formatted as one, so 0.1f is written as 0.100000001490116, with the
// locale's separator.
void TXMLNode::SetSingleAttr(const char* name, float value) {
  SetAttribute(QString::fromUtf8(name), QVariant(double(value)));
}
void TXMLNode::SetBooleanAttr(const char* name, bool value) { SetAttribute(QString::fromUtf8(name), QVariant(value)); }

QString TXMLNode::GetTextElement(const char* name) {
  TXMLTree* t = tree();
  pugi::xml_node el = elementNode();
  pugi::xml_node child = firstChildElement(el, name);
  // A missing child element starts changed as true, since both it and its text node are added.
  bool changed = !child;
  if (!child) child = el.append_child(name);
  const QString value = fromUtf8(textNodeOf(child, &changed).value());
  if (changed) t->Changed();
  return value;
}

void TXMLNode::SetTextElement(const char* name, const QString& value) {
  TXMLTree* t = tree();
  pugi::xml_node el = elementNode();
  pugi::xml_node child = firstChildElement(el, name);
  if (!child) child = el.append_child(name);
  bool changed = false, dropped = false;
  textNodeOf(child, &changed).set_value(xmlCharsOnly(value, &dropped).toUtf8().constData());
  // Notifies unconditionally, naming the child element for any dropped characters.
  t->Changed(dropped, QString::fromUtf8(name));
}

// ---------------------------------------------------------------------------------------------
// Lists

int TXMLNodeList::Count() const {
  int n = 0;
  // Counts every child kind, text, comments and processing instructions included, matching the
  // indices Nodes accepts.
  for (pugi::xml_node c = owner_->node().first_child(); c; c = c.next_sibling()) ++n;
  return n;
}

// Walks from the first child to the index, so a call costs time in proportion to the index; a
// negative or too large index throws.
IXMLNode TXMLNodeList::Nodes(int index) const {
  TXMLTree* t = owner_->tree();
  int i = 0;
  if (index >= 0) {
    for (pugi::xml_node c = owner_->node_.first_child(); c; c = c.next_sibling(), ++i)
      if (i == index) return t->Wrap(c, c.type() == pugi::node_element ? owner_->childFactory(c.name()) : nullptr);
  }
  throw EXMLDocError(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
}

IXMLNode TXMLNodeList::FindNode(const QString& name) const {
  TXMLTree* t = owner_->tree();
  const QByteArray key = name.toUtf8();
  pugi::xml_node c = firstChildElement(owner_->node_, key.constData());
  if (!c) return nullptr;
  return t->Wrap(c, owner_->childFactory(key.constData()));
}

void TXMLNodeList::Delete(const QString& name) {
  TXMLTree* t = owner_->tree();
  const QByteArray key = name.toUtf8();
  pugi::xml_node c = firstChildElement(owner_->node_, key.constData());
  if (!c) return;
  // Wrappers of the subtree are marked dead and uncached before pugixml frees it; only the first
  // child of that name goes, and an absent name changes nothing and does not notify.
  t->Removing(c);
  owner_->node_.remove_child(c);
  t->Changed();
}

int TXMLAttributeList::Count() const {
  int n = 0;
  for (pugi::xml_attribute a = owner_->elementNode().first_attribute(); a; a = a.next_attribute()) ++n;
  return n;
}

namespace {
pugi::xml_attribute attributeAt(pugi::xml_node el, int index) {
  // A linear walk like TXMLNodeList::Nodes, with the same out-of-range message.
  int i = 0;
  if (index >= 0)
    for (pugi::xml_attribute a = el.first_attribute(); a; a = a.next_attribute(), ++i)
      if (i == index) return a;
  throw EXMLDocError(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
}
}  // namespace

QString TXMLAttributeList::Name(int index) const { return fromUtf8(attributeAt(owner_->elementNode(), index).name()); }
QString TXMLAttributeList::Value(int index) const {
  return fromUtf8(attributeAt(owner_->elementNode(), index).value());
}
// Goes through GetTextAttr, so asking for a missing attribute adds it empty and marks the document
// modified.
QString TXMLAttributeList::Nodes(const QString& name) const { return owner_->GetTextAttr(name.toUtf8().constData()); }

// ---------------------------------------------------------------------------------------------
// The document

TXMLDocument::TXMLDocument(QObject* parent) : QObject(parent) {}

TXMLDocument::~TXMLDocument() = default;

void TXMLDocument::SetActive(bool active) {
  // Activating opens an empty document with no source and keeps the file name; deactivating is
  // close.
  if (active == Active()) return;
  if (active)
    open(std::make_unique<pugi::xml_document>(), TXMLSource::None, fileName_);
  else
    close();
}

void TXMLDocument::close() {
  if (!tree_) return;
  emit BeforeClose();
  // The automatic save applies only to a modified document loaded from a named file; text and
  // stream loads are never written back here.
  if (tree_ && autoSave_ && modified_ && source_ == TXMLSource::File && !fileName_.isEmpty()) SaveToFile(fileName_);
  // Destroying the tree marks every handle dead.
  tree_.reset();
  modified_ = false;
  source_ = TXMLSource::None;
  emit AfterClose();
}

void TXMLDocument::open(std::unique_ptr<pugi::xml_document> doc, TXMLSource source, const QString& fileName) {
  tree_ = std::make_unique<TXMLTree>(this, std::move(doc));
  source_ = source;
  fileName_ = fileName;
  modified_ = false;
  emit AfterOpen();
}

void TXMLDocument::nodeChanged() {
  modified_ = true;
  emit AfterNodeChange();
}

void TXMLDocument::LoadFromFile(const QString& fileName) {
  close();
  // The old document is closed, and possibly saved, before reading; if reading or parsing throws,
  // the document stays inactive with its previous file name.
  auto doc = ParseXMLBytes(ReadWholeFile(fileName));
  open(std::move(doc), TXMLSource::File, fileName);
}

void TXMLDocument::LoadFromStream(const QByteArray& bytes) {
  close();
  auto doc = ParseXMLBytes(bytes);
  // Keeps the previous file name but a source other than File, so close never saves over that file
  // automatically.
  open(std::move(doc), TXMLSource::Stream, fileName_);
}

void TXMLDocument::LoadFromXML(const QString& text) {
  close();
  auto doc = ParseXMLText(text);
  open(std::move(doc), TXMLSource::Text, fileName_);
}

void TXMLDocument::ClearXML() {
  close();
  fileName_.clear();
}

void TXMLDocument::SaveToFile(const QString& fileName) {
  if (!tree_) throw EXMLDocError("The XML document is not active");
  // Always the UTF-8 form; file name and source stay as they were, only the modified flag is
  // cleared.
  WriteFileAtomic(fileName, FormatXMLText(*tree_->doc, false).toUtf8());
  modified_ = false;
}

// The Windows-1252 form, with every character it cannot hold written as a reference; empty when
// inactive.
QString TXMLDocument::XML() const { return tree_ ? FormatXMLText(*tree_->doc, true) : QString(); }

QByteArray TXMLDocument::AnsiXML() const { return ToAnsi(XML()); }

IXMLNode TXMLDocument::DocumentElement() {
  if (!tree_) throw EXMLDocError("The XML document is not active");
  const pugi::xml_node root = tree_->doc->document_element();
  if (!root) return nullptr;
  TXMLNodeFactory factory = nullptr;
  // RegisterDocBinding keeps names unique, so at most one entry matches; without one the root gets
  // a plain TXMLNode.
  for (const auto& entry : docBindings_)
    if (entry.first == root.name()) factory = entry.second;
  return tree_->Wrap(root, factory);
}

void TXMLDocument::RegisterDocBinding(const QString& name, TXMLNodeFactory factory) {
  const QByteArray key = name.toUtf8();
  for (auto& entry : docBindings_) {
    if (entry.first == key) {
      entry.second = factory;
      return;
    }
  }
  docBindings_.emplace_back(key, factory);
}

void TXMLDocument::ResetWrappers() {
  // Handles already given out stay alive and usable; later lookups make new wrappers with the
  // current factories, so two handles may then stand for one node.
  if (tree_) tree_->cache.clear();
}

IXMLNode TXMLDocument::CreateDocumentElement(const QString& name) {
  if (!tree_) throw EXMLDocError("The XML document is not active");
  // Only one root element; creating it counts as a change.
  if (tree_->doc->document_element()) throw EXMLDocError("The XML document already has a root element");
  tree_->doc->append_child(checkedName(name).constData());
  IXMLNode root = DocumentElement();
  tree_->Changed();
  return root;
}

// ---------------------------------------------------------------------------------------------
// Value conversions

QString FormatGeneral(double value, QChar sep) {
  // NAN, INF and -INF are spellings parseDouble reads back; both zeros give "0".
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (value == 0) return QStringLiteral("0");
  // Up to 15 significant digits, trailing zeros removed, in fixed notation when the exponent e of
  // 0.d1d2... times 10^e lies from -3 to 15, else with an E exponent. Example: 1234.5 gives digits
  // 12345 and e 4, so 1234, the separator, 5; 100 gives digit 1, e 3, padded to 100; 0.0001 has e
  // -3 and stays fixed; 0.00001 has e -4 and becomes 1E-5; 1e20 becomes 1E20.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));  // d.dddddddddddddde[+-]xx
  QByteArray digits;
  digits.append(buf[0]);
  digits.append(buf + 2, 14);
  while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
  // %.14e writes one digit before the point and 14 after; e is its exponent plus one.
  const int e = std::atoi(std::strchr(buf, 'e') + 1) + 1;  // value = 0.d1d2... * 10^e
  QString out;
  if (value < 0) out += QLatin1Char('-');
  const QString d = QString::fromLatin1(digits);
  if (e >= -3 && e <= 15) {
    if (e >= 1) {
      out += d.left(e);
      for (int i = int(d.size()); i < e; ++i) out += QLatin1Char('0');
      if (d.size() > e) out += sep + d.mid(e);
    } else {
      out += QLatin1Char('0');
      out += sep;
      out += QString(-e, QLatin1Char('0'));
      out += d;
    }
  } else {
    out += d.left(1);
    if (d.size() > 1) out += sep + d.mid(1);
    out += QLatin1Char('E');
    out += QString::number(e - 1);
  }
  return out;
}

// Uses the locale's decimal point, which parseDouble also accepts when reading back.
QString FormatGeneral(double value) { return FormatGeneral(value, QLocale().decimalPoint().at(0)); }

namespace {

[[noreturn]] void raiseCast(const QString& text, const char* to) {
  // The source type is named Null for empty text and String otherwise.
  throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                  .arg(QLatin1String(text.isEmpty() ? "Null" : "String"), QLatin1String(to))
                                  .toStdString());
}

// Accepts true and false as 1 and 0, or one optional plus sign, an optional minus and decimal
// digits filling the whole trimmed text. Example: " +42 " gives 42, while "4.0", "1e3" and "++1"
// fail, and a value beyond 64 bits fails in from_chars.
bool parseInteger(const QString& text, std::int64_t* out) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return *out = 1, true;
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return *out = 0, true;
  QByteArray b = t.toLatin1();
  if (b.startsWith('+')) b.remove(0, 1);
  if (b.isEmpty() || b.startsWith('+')) return false;
  const char* end = b.constData() + b.size();
  auto [ptr, ec] = std::from_chars(b.constData(), end, *out);
  return ec == std::errc() && ptr == end;
}

// A number in fixed or exponent notation. The locale's decimal separator is taken, and "." too:
// we never write group separators, so a "." is unambiguous, and a document written under another
// locale (the built-in one among them) stays readable.
bool parseDouble(const QString& text, double* out) {
  const QString t = text.trimmed();
  const QString upper = t.toUpper();
  if (upper == QLatin1String("INF") || upper == QLatin1String("+INF")) return *out = HUGE_VAL, true;
  if (upper == QLatin1String("-INF")) return *out = -HUGE_VAL, true;
  if (upper == QLatin1String("NAN")) return *out = std::numeric_limits<double>::quiet_NaN(), true;
  const QChar sep = QLocale().decimalPoint().at(0);
  QByteArray b;
  int seps = 0;
  for (const QChar c : t) {
    // Each locale separator or period becomes a period, and any non-ASCII character refuses the
    // text. Example: under a comma locale "1,5" and "1.5" both read as 1.5, while "1,5.0" has two
    // separators and fails.
    if (c == sep || c == QLatin1Char('.')) {
      b.append('.');
      ++seps;
    } else if (c.unicode() < 0x80) {
      b.append(char(c.unicode()));
    } else {
      return false;
    }
  }
  if (seps > 1) return false;
  if (b.startsWith('+')) b.remove(0, 1);
  if (b.isEmpty() || b.startsWith('+')) return false;
  // from_chars would also take "inf", "nan" and hexadecimal forms; only digits, sign, point and
  // exponent are ours.
  for (const char c : b)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return false;
  const char* end = b.constData() + b.size();
  auto [ptr, ec] = std::from_chars(b.constData(), end, *out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::int64_t XMLToInt64(const QString& text) {
  std::int64_t v = 0;
  if (!parseInteger(text, &v)) raiseCast(text, "Int64");
  return v;
}

std::int32_t XMLToInt32(const QString& text) {
  std::int64_t v = 0;
  // Parsed in 64 bits, then refused outside the 32-bit range: "3000000000" raises a cast error to
  // Integer.
  if (!parseInteger(text, &v) || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max())
    raiseCast(text, "Integer");
  return std::int32_t(v);
}

float XMLToSingle(const QString& text) {
  double d = 0;
  if (!parseDouble(text, &d)) raiseCast(text, "Single");
  const float f = float(d);
  // A finite value too large for float is refused, "1e39" for example, while "INF" passes.
  if (std::isinf(f) && !std::isinf(d)) raiseCast(text, "Single");
  return f;
}

bool XMLToBoolean(const QString& text) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  double d = 0;
  // Any other text must be a number, nonzero meaning true: "2.5" is true, "0.0" false.
  if (!parseDouble(t, &d)) raiseCast(text, "Boolean");
  return d != 0;
}

QString VariantToXML(const QVariant& value) {
  // Signed kinds go through 64-bit signed and unsigned ones through 64-bit unsigned, so none loses
  // range; Bool writes true or false, which XMLToBoolean and the integer readers accept.
  switch (value.metaType().id()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short: return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort: return QString::number(value.toULongLong());
    case QMetaType::Double: return FormatGeneral(value.toDouble());
    case QMetaType::Float: return FormatGeneral(double(value.toFloat()));
    default:
      // Any other type, an invalid QVariant among them, throws; SetAttribute deals with the
      // invalid one before calling.
      throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (String)")
                                      .arg(QString::fromLatin1(value.typeName()))
                                      .toStdString());
  }
}

// ---------------------------------------------------------------------------------------------
// Document text

namespace {

constexpr const char* kCrLf = "\r\n";

// Escapes so that the text parses back to the same characters: markup characters, line ends and
// tabs (which a parser would normalise), other control characters, and in the ANSI form every
// character Windows-1252 cannot hold.
void appendEscaped(QString& out, const QString& s, bool attribute, bool ansi) {
  const auto ucs4 = s.toUcs4();
  // Example: in text "a<b\nc" becomes "a&lt;b&#10;c"; in the ANSI form U+03A9 becomes &#937;,
  // while characters Windows-1252 holds stay literal. Tabs are escaped only in attributes, where a
  // parser turns them into spaces.
  for (const char32_t c : ucs4) {
    switch (c) {
      case '&': out += QLatin1String("&amp;"); continue;
      case '<': out += QLatin1String("&lt;"); continue;
      case '>': out += QLatin1String("&gt;"); continue;
      case '"':
        if (attribute) {
          out += QLatin1String("&quot;");
          continue;
        }
        break;
      case '\t':
        if (!attribute) break;
        [[fallthrough]];
      case '\r':
      case '\n': out += QStringLiteral("&#%1;").arg(unsigned(c)); continue;
      default: break;
    }
    if (!xmlChar(c)) continue;  // not even a reference to it is allowed
    if (ansi && !inAnsi(c)) {
      out += QStringLiteral("&#%1;").arg(unsigned(c));
      continue;
    }
    out += QString::fromUcs4(&c, 1);
  }
}

class TextWriter {
 public:
  explicit TextWriter(bool ansi) : ansi_(ansi) {}

  void document(const pugi::xml_document& doc) {
    QString version = QStringLiteral("1.0");
    QString standalone;
    // Only the first declaration's version and standalone are kept; its encoding is replaced by
    // the form's, and a declaration is written even for a tree without one.
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_declaration) continue;
      if (const auto v = c.attribute("version")) version = fromUtf8(v.value());
      if (const auto s = c.attribute("standalone")) standalone = fromUtf8(s.value());
      break;
    }
    out_ += QLatin1String("<?xml version=\"");
    appendEscaped(out_, version, true, ansi_);
    out_ += QLatin1String(ansi_ ? "\" encoding=\"windows-1252\"" : "\" encoding=\"UTF-8\"");
    if (!standalone.isEmpty()) {
      out_ += QLatin1String(" standalone=\"");
      appendEscaped(out_, standalone, true, ansi_);
      out_ += QLatin1Char('"');
    }
    out_ += QLatin1String("?>");
    out_ += QLatin1String(kCrLf);
    // laidOut skips the declaration node and any top-level text.
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) laidOut(c, 0);
  }

  QString text() && { return std::move(out_); }

 private:
  void indent(int level) { out_ += QString(2 * level, QLatin1Char(' ')); }

  void startTag(pugi::xml_node el) {
    out_ += QLatin1Char('<');
    out_ += fromUtf8(el.name());
    for (pugi::xml_attribute a = el.first_attribute(); a; a = a.next_attribute()) {
      out_ += QLatin1Char(' ');
      out_ += fromUtf8(a.name());
      out_ += QLatin1String("=\"");
      appendEscaped(out_, fromUtf8(a.value()), true, ansi_);
      out_ += QLatin1Char('"');
    }
  }

  // One node on lines of its own. Elements with only element (comment, PI) children are laid out
  // one child per line; an element holding any text keeps its whole content on its line, since
  // added whitespace would change that text.
  void laidOut(pugi::xml_node n, int level) {
    switch (n.type()) {
      case pugi::node_element: {
        indent(level);
        startTag(n);
        if (!n.first_child()) {
          out_ += QLatin1String("/>");
        } else if (hasText(n)) {
          out_ += QLatin1Char('>');
          for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) inlined(c);
          endTag(n);
        } else {
          out_ += QLatin1Char('>');
          out_ += QLatin1String(kCrLf);
          for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) laidOut(c, level + 1);
          indent(level);
          endTag(n);
        }
        out_ += QLatin1String(kCrLf);
        return;
      }
      case pugi::node_comment:
      case pugi::node_pi:
        indent(level);
        inlined(n);
        out_ += QLatin1String(kCrLf);
        return;
      default: return;  // the declaration is written first; text cannot stand outside the root
    }
  }

  void inlined(pugi::xml_node n) {
    switch (n.type()) {
      case pugi::node_element:
        startTag(n);
        if (!n.first_child()) {
          out_ += QLatin1String("/>");
          return;
        }
        out_ += QLatin1Char('>');
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) inlined(c);
        endTag(n);
        return;
      case pugi::node_pcdata: appendEscaped(out_, fromUtf8(n.value()), false, ansi_); return;
      // CDATA cannot hold every character the ANSI text must escape; as text it reads the same.
      case pugi::node_cdata: appendEscaped(out_, fromUtf8(n.value()), false, ansi_); return;
      case pugi::node_comment:
        // Comment and processing instruction values are only filtered of non-XML characters, never
        // escaped; ParseXMLText refuses those holding characters outside Windows-1252.
        out_ += QLatin1String("<!--") + xmlCharsOnly(fromUtf8(n.value())) + QLatin1String("-->");
        return;
      case pugi::node_pi:
        out_ += QLatin1String("<?") + fromUtf8(n.name());
        if (*n.value()) out_ += QLatin1Char(' ') + xmlCharsOnly(fromUtf8(n.value()));
        out_ += QLatin1String("?>");
        return;
      default: return;
    }
  }

  void endTag(pugi::xml_node el) {
    out_ += QLatin1String("</");
    out_ += fromUtf8(el.name());
    out_ += QLatin1Char('>');
  }

  static bool hasText(pugi::xml_node el) {
    for (pugi::xml_node c = el.first_child(); c; c = c.next_sibling())
      if (isTextKind(c)) return true;
    return false;
  }

  bool ansi_;
  QString out_;
};

// Keeps declarations, comments and processing instructions; blank text survives only as an
// element's only child, so indentation between elements is dropped and TextWriter lays out its
// own.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                   pugi::parse_pi | pugi::parse_ws_pcdata_single;

}  // namespace

QString FormatXMLText(const pugi::xml_document& doc, bool ansi) {
  TextWriter writer(ansi);
  writer.document(doc);
  return std::move(writer).text();
}

std::unique_ptr<pugi::xml_document> ParseXMLText(const QString& text) {
  // Parsed as UTF-8 whatever the declaration says; any decoding was done before, in
  // DecodeXMLBytes.
  const QByteArray utf8 = text.toUtf8();
  auto doc = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result result =
      doc->load_buffer(utf8.constData(), size_t(utf8.size()), kParseOptions, pugi::encoding_utf8);
  auto fail = [&](const QString& reason, qsizetype offset) -> void {
    offset = qBound<qsizetype>(0, offset, utf8.size());
    const qsizetype lineStart = utf8.lastIndexOf('\n', offset - 1) + 1;
    const QString column = QString::number(QString::fromUtf8(utf8.mid(lineStart, offset - lineStart)).size() + 1);
    throw EDOMParseError(QStringLiteral("XML parse error: %1 (line %2, column %3)")
                             .arg(reason, QString::number(utf8.left(offset).count('\n') + 1), column)
                             .toStdString());
  };
  if (!result) fail(QString::fromUtf8(result.description()), result.offset);
  // What the parser lets through but the document text could not carry back.
  struct Check : pugi::xml_tree_walker {
    pugi::xml_node at;
    QString problem;
    std::vector<pugi::xml_node> cleanedTexts;
    // Returning false stops the walk at the first node with a problem, whose offset the error
    // reports; cleaned texts are collected and removed only after the walk.
    bool for_each(pugi::xml_node& n) override {
      // Characters a document cannot carry, which the parser lets through (written out, or as
      // references such as "&#1;" by older writers), are dropped.
      bool dropped = false;
      if (*n.value()) {
        QString clean = xmlCharsOnly(fromUtf8(n.value()), &dropped);
        // The parser takes the blanks after a processing instruction's target for the gap
        // before its text: what the dropped characters leave in front goes with them.
        if (dropped && n.type() == pugi::node_pi) {
          qsizetype blanks = 0;
          while (blanks < clean.size() && QStringView(u" \t\r\n").contains(clean[blanks])) ++blanks;
          clean.remove(0, blanks);
        }
        if (dropped) n.set_value(clean.toUtf8().constData());
        if (dropped && n.type() == pugi::node_pcdata) cleanedTexts.push_back(n);
      }
      for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const QString clean = xmlCharsOnly(fromUtf8(a.value()), &dropped);
        if (dropped) a.set_value(clean.toUtf8().constData());
      }
      if ((n.type() == pugi::node_element || n.type() == pugi::node_pi) && !validName(fromUtf8(n.name())))
        problem = QStringLiteral("\"%1\" is not a valid name here").arg(fromUtf8(n.name()));
      // Comments and processing instructions cannot escape characters either, nor hold their own
      // end, which the dropped characters may have left standing.
      if ((n.type() == pugi::node_comment || n.type() == pugi::node_pi) && !ansiOnly(fromUtf8(n.value())))
        problem = QStringLiteral("A comment or processing instruction holds characters outside Windows-1252");
      if ((n.type() == pugi::node_comment && std::strstr(n.value(), "-->")) ||
          (n.type() == pugi::node_pi && std::strstr(n.value(), "?>")))
        problem = QStringLiteral("A comment or processing instruction holds characters a document cannot carry");
      for (pugi::xml_attribute a = n.first_attribute(); a && problem.isEmpty(); a = a.next_attribute()) {
        if (!validName(fromUtf8(a.name())))
          problem = QStringLiteral("\"%1\" is not a valid name here").arg(fromUtf8(a.name()));
        // Each attribute is compared with every one after it, so a repeated name is found wherever
        // it stands.
        for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
          if (std::strcmp(a.name(), b.name()) == 0)
            problem = QStringLiteral("Attribute \"%1\" appears twice").arg(fromUtf8(a.name()));
      }
      if (problem.isEmpty()) return true;
      at = n;
      return false;
    }
  } check;
  doc->traverse(check);
  if (!check.problem.isEmpty()) fail(check.problem, check.at.offset_debug());
  // A text left empty, or left blank beside other nodes, is no text: the parser keeps blanks only
  // as an element's one child, so the written document would read back without it.
  for (pugi::xml_node n : check.cleanedTexts) {
    const std::string_view value = n.value();
    const bool blank = value.find_first_not_of(" \t\r\n") == std::string_view::npos;
    if (value.empty() || (blank && (n.previous_sibling() || n.next_sibling())))
      n.parent().remove_child(n);
  }
  int elements = 0;
  for (pugi::xml_node c = doc->first_child(); c; c = c.next_sibling()) {
    // Among the document's children, a second element or any text fails with that node's offset.
    if (c.type() == pugi::node_element && ++elements > 1)
      fail(QStringLiteral("Only one top level element is allowed"), c.offset_debug());
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
      fail(QStringLiteral("Text is not allowed outside the root element"), c.offset_debug());
  }
  return doc;
}

std::unique_ptr<pugi::xml_document> ParseXMLBytes(const QByteArray& bytes) {
  return ParseXMLText(DecodeXMLBytes(bytes));
}

QString DecodeXMLBytes(const QByteArray& bytes) {
  auto decode = [](QStringConverter::Encoding encoding, QByteArrayView data, bool* ok) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(data);
    *ok = !decoder.hasError();
    return text;
  };
  bool ok = true;
  // A UTF-8 byte order mark means strict UTF-8: invalid bytes raise an error here instead of
  // falling back to Windows-1252.
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    const QString text = decode(QStringConverter::Utf8, bytes.mid(3), &ok);
    if (!ok) throw EDOMParseError("XML parse error: the text is not valid UTF-8");
    return text;
  }
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    const QString text = decode(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                                bytes.mid(2), &ok);
    if (!ok) throw EDOMParseError("XML parse error: the text is not valid UTF-16");
    return text;
  }
  QString encoding;
  // Without a byte order mark, the declared encoding is read only when the bytes start with <?xml,
  // from the text before the first ?>; without that end nothing is taken, and the name is
  // lowercased before comparison.
  if (bytes.startsWith("<?xml")) {
    const qsizetype end = bytes.indexOf("?>");
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const auto m = re.match(QString::fromLatin1(bytes.left(end < 0 ? 0 : end)));
    if (m.hasMatch()) encoding = m.captured(1).toLower();
  }
  if (encoding.isEmpty() || encoding == QLatin1String("utf-8") || encoding == QLatin1String("utf8")) {
    // Texts written before the encoding was declared truthfully say UTF-8 but hold Windows-1252
    // bytes; such bytes are never valid UTF-8, so they are read as what they are.
    QString text = decode(QStringConverter::Utf8, bytes, &ok);
    return ok ? text : FromAnsi(bytes);
  }
  // US-ASCII is read as Windows-1252, which extends it, so bytes above 0x7F are still taken.
  if (encoding == QLatin1String("windows-1252") || encoding == QLatin1String("cp1252") ||
      encoding == QLatin1String("us-ascii") || encoding == QLatin1String("ascii"))
    return FromAnsi(bytes);
  if (encoding == QLatin1String("iso-8859-1") || encoding == QLatin1String("latin1") ||
      encoding == QLatin1String("iso_8859-1"))
    return QString::fromLatin1(bytes);
  // Any other declared encoding is refused.
  throw EDOMParseError(QStringLiteral("XML parse error: unsupported encoding \"%1\"").arg(encoding).toStdString());
}

}  // namespace zoki
