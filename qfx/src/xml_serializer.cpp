// The XML serialiser of the simplified-representation objects.
#include <qfx/ND_SimpRep.h>
#include <qfx/cipXMLSoapSerializer.h>

#include <charconv>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

namespace {

constexpr const char* kRepTag = "ND_SimpRep_J03";
constexpr const char* kArrayTag = "ND_SimpRepArray_L01";
constexpr const char* kItemTag = "item";

std::string qfx_narrow(const XMLCh* text) {
    if (text == nullptr)
        return std::string();
    char* transcoded = xercesc::XMLString::transcode(text);
    std::string out = transcoded != nullptr ? transcoded : "";
    xercesc::XMLString::release(&transcoded);
    return out;
}

bool qfx_parse_int(const std::string& text, int32_t& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && !text.empty();
}

// A path: decimal int32 ids separated by single spaces; "" is the empty path.
bool qfx_parse_path(const std::string& text, xintsequence* path) {
    size_t at = 0;
    while (at < text.size()) {
        size_t space = text.find(' ', at);
        if (space == std::string::npos)
            space = text.size();
        int32_t id = 0;
        if (!qfx_parse_int(text.substr(at, space - at), id))
            return false;
        path->Append(id);
        at = space + 1;
        if (space + 1 == text.size())
            return false; // a trailing space
    }
    return true;
}

// Builds the object of one document. Any element out of place marks the document bad; the
// parse goes on to its end, and the object is thrown away then.
class QfxSimpRepHandler : public xercesc::DefaultHandler {
public:
    ~QfxSimpRepHandler() override { discard(); }

    // Namespaces are off: the element's name is its qualified name.
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                      const xercesc::Attributes& attributes) override {
        if (bad_)
            return;
        const std::string name = qfx_narrow(qname);
        const size_t depth = open_.size();
        open_.push_back(name);
        if (depth == 0 && name == kArrayTag) {
            int32_t value = 0;
            const XMLCh* text = attributes.getValue(u"value");
            if (text == nullptr || !qfx_parse_int(qfx_narrow(text), value) ||
                attributes.getLength() != 1)
                return fail();
            array_ = new ND_SimpRepArray_L01();
            array_->SetValue(value);
        } else if (name == kRepTag && (depth == 0 || (depth == 1 && array_ != nullptr))) {
            if (attributes.getLength() != 0)
                return fail();
            rep_ = new ND_SimpRep_J03();
            if (array_ != nullptr)
                array_->Append(xrchandle<ND_SimpRep_J03>(rep_));
        } else if (name == kItemTag && rep_ != nullptr && depth >= 1 &&
                   open_[depth - 1] == kRepTag) {
            const XMLCh* text = attributes.getValue(u"path");
            if (attributes.getLength() != (text != nullptr ? 1u : 0u))
                return fail();
            xrchandle<xintsequence> path;
            if (text != nullptr) {
                path = xintsequence::create();
                if (!qfx_parse_path(qfx_narrow(text), path.GetPtr()))
                    return fail();
            }
            rep_->AppendItem(path);
        } else {
            fail();
        }
    }

    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        if (!open_.empty())
            open_.pop_back();
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        for (XMLSize_t i = 0; i < length; ++i) {
            if (chars[i] != u' ' && chars[i] != u'\t' && chars[i] != u'\n' && chars[i] != u'\r')
                return fail();
        }
    }

    void error(const xercesc::SAXParseException&) override { fail(); }
    void fatalError(const xercesc::SAXParseException& e) override {
        fail();
        throw e;
    }

    // The object read, holding no reference; null for a bad or empty document. The handler
    // gives it up.
    xobject* take() {
        if (bad_) {
            discard();
            return nullptr;
        }
        xobject* out = array_ != nullptr ? static_cast<xobject*>(array_) : rep_;
        array_ = nullptr;
        rep_ = nullptr;
        return out;
    }

    void fail() { bad_ = true; }

private:
    void discard() {
        // The root holds no reference yet; an array's representations are held by it.
        if (array_ != nullptr)
            delete array_;
        else if (rep_ != nullptr)
            delete rep_;
        array_ = nullptr;
        rep_ = nullptr;
    }

    std::vector<std::string> open_;
    ND_SimpRepArray_L01* array_ = nullptr;
    ND_SimpRep_J03* rep_ = nullptr;
    bool bad_ = false;
};

void qfx_write_rep(ND_SimpRep_J03* rep, std::ostream& output, const char* indent) {
    output << indent << '<' << kRepTag << '>' << '\n';
    for (int32_t i = 0; i < rep->GetItemCount(); ++i) {
        xrchandle<xintsequence> path = rep->GetItemPath(i);
        output << indent << "  <" << kItemTag;
        if (!path.IsNull()) {
            output << " path=\"";
            for (int32_t j = 0; j < path->GetCount(); ++j)
                output << (j != 0 ? " " : "") << path->Get(j);
            output << '"';
        }
        output << "/>\n";
    }
    output << indent << "</" << kRepTag << ">\n";
}

} // namespace

cipXMLSoapSerializer::~cipXMLSoapSerializer() = default;

xobject* cipXMLSoapSerializer::read(std::istream& input) {
    const std::string bytes{std::istreambuf_iterator<char>(input),
                            std::istreambuf_iterator<char>()};
    // The documents have no DTD; one that brings its own is not read (its entities could make
    // a small input expand without end).
    if (bytes.empty() || bytes.find("<!DOCTYPE") != std::string::npos)
        return nullptr;
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (...) {
        return nullptr;
    }
    xobject* out = nullptr;
    {
        QfxSimpRepHandler handler;
        xercesc::SAX2XMLReader* reader = xercesc::XMLReaderFactory::createXMLReader();
        reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, false);
        reader->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()),
                                          bytes.size(), "simplified representation");
        try {
            reader->parse(source);
        } catch (...) {
            handler.fail();
        }
        delete reader;
        out = handler.take();
    }
    xercesc::XMLPlatformUtils::Terminate();
    return out;
}

bool cipXMLSoapSerializer::write(xobject* object, std::ostream& output) {
    ND_SimpRepArray_L01* array = ND_SimpRepArray_L01::cast(object);
    ND_SimpRep_J03* rep = array == nullptr ? ND_SimpRep_J03::cast(object) : nullptr;
    if (array == nullptr && rep == nullptr)
        return false;
    // An array slot without a representation has no form in the document: refused rather than
    // written as something that reads back otherwise.
    for (int32_t i = 0; array != nullptr && i < array->GetCount(); ++i) {
        if (array->Get(i) == nullptr)
            return false;
    }
    output << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (array != nullptr) {
        output << '<' << kArrayTag << " value=\"" << array->GetValue() << "\">\n";
        for (int32_t i = 0; i < array->GetCount(); ++i)
            qfx_write_rep(array->Get(i), output, "  ");
        output << "</" << kArrayTag << ">\n";
    } else {
        qfx_write_rep(rep, output, "");
    }
    return static_cast<bool>(output);
}
