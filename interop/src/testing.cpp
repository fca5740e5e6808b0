// For the tests only: "Vemora.Drelon.Testing.Collections", a type no API
// description names, which the tests reach through ctypes. It makes the
// .NET collections, lists, arrays and streams the module wraps, and drives
// Python objects through the module's callbacks the way API members do.
#include "vemora/interop/collections.hpp"
#include "vemora/interop/exports.hpp"
#include "vemora/interop/guard.hpp"
#include "vemora/interop/model.hpp"
#include "vemora/interop/streams.hpp"

#include <sstream>

namespace vemora::interop {
namespace {

using engine::ArgumentException;

const TypeInfo kTestCollectionType("Vemora.Drelon.Testing.TestCollection", TypeInfo::Kind::Class, &kCollectionBaseType);
const TypeInfo kTestReadOnlyCollectionType("Vemora.Drelon.Testing.TestReadOnlyCollection", TypeInfo::Kind::Class,
                                           &kReadOnlyCollectionBaseType);

class TestCollection final : public CollectionBase {
public:
    explicit TestCollection(std::vector<ObjectRef> items) { list_.items = std::move(items); }
    const TypeInfo& type() const override { return kTestCollectionType; }
};

class TestReadOnlyCollection final : public ReadOnlyCollectionBase {
public:
    explicit TestReadOnlyCollection(std::vector<ObjectRef> items) { items_ = std::move(items); }
    const TypeInfo& type() const override { return kTestReadOnlyCollectionType; }
};

// Copies the elements into a new vector, so the collections made from it do not follow later
// changes to the source. A null source is refused; an empty one gives an empty vector.
std::vector<ObjectRef> elements_of_arg(const VariantArg* source) {
    std::shared_ptr<IEnumerable> e = enumerable_arg(source);
    if (!e) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'source')");
    return elements_of(*e);
}

// A typed array of the element identifier, read from an array argument.
void* ArrayFrom(const char* element_id, const VariantArg* source) {
    return guarded<void*>(nullptr, [&]() -> void* {
        const ElementKind* kind = element_kind_of(element_id);
        if (!kind) throw ArgumentException(std::string("No element kind ") + element_id + ".");
        void* array = kind->array_from_arg(source);
        // A Python error may still be pending after array_from_arg() returns, and is turned into
        // an exception before the array goes out.
        throw_if_python_error();
        return array;
    });
}

void* ArrayListFrom(const VariantArg* source) {
    return guarded<void*>(nullptr, [&] { return class_result(std::make_shared<ArrayList>(elements_of_arg(source))); });
}

void* CollectionFrom(const VariantArg* source) {
    return guarded<void*>(nullptr,
                          [&] { return class_result(std::make_shared<TestCollection>(elements_of_arg(source))); });
}

void* ReadOnlyCollectionFrom(const VariantArg* source) {
    return guarded<void*>(
        nullptr, [&] { return class_result(std::make_shared<TestReadOnlyCollection>(elements_of_arg(source))); });
}

// The live views .NET keeps of Python objects (each with its own reference).
void* PythonView(const VariantArg* source) {
    return guarded<void*>(nullptr, [&]() -> void* {
        // A handle stands for an object on the engine side, not for a Python object to view, so it
        // is refused. Tag 4 gets the iterable view, and each other tag is left to list_arg().
        if (source->tag == variant_tags::ColHandle) throw ArgumentException("A Python object is expected.");
        if (source->tag == 4) return class_result(std::make_shared<PyIterableView>(source->value));
        return class_result(std::dynamic_pointer_cast<Object>(list_arg(source)));
    });
}

// A wrapper of the handle made by the module's object-list callbacks: 0 a
// list, 1 an array list, 2 an array. Takes over the handle.
PyRef Wrap(void* handle, std::int32_t kind) {
    return guarded<PyRef>(nullptr, [&] {
        // kind is added to a table entry below, so this test keeps the call inside the three
        // wrapper entries.
        if (kind < 0 || kind > 2) throw ArgumentException("Unknown wrapper kind.");
        // The three callbacks must stand side by side in the table, in the order of the kinds:
        // kind 2 calls the entry WriteClrIList + 2.
        auto write = static_entry<PyRef (*)(void*)>(tables::ObjectList, tables::WriteClrIList + kind);
        PyRef r = write(handle);
        if (!r) throw_python_error();
        return r;
    });
}

// A new Python list made as .NET makes lists: n empty places filled one
// by one.
PyRef python_list(const std::vector<ObjectRef>& items) {
    auto create = static_entry<PyRef* (*)(std::int32_t, PyRef*)>(tables::Collection, tables::CreateFastList);
    auto set = static_entry<void (*)(PyRef*, std::int32_t, PyRef)>(tables::ObjectList, tables::OListSetFastItem);
    PyRef list = nullptr;
    PyRef* slots = create(static_cast<std::int32_t>(items.size()), &list);
    if (!slots) throw_python_error();
    // Owned from here on, because variant_result() may throw halfway through the loop, and the
    // half-filled list is then released. release() gives it to the caller once all places are set.
    PyOwned owned(list);
    for (std::size_t i = 0; i < items.size(); ++i) set(slots, static_cast<std::int32_t>(i), variant_result(items[i]));
    return owned.release();
}

PyRef Elements(const VariantArg* source) {
    return guarded<PyRef>(nullptr, [&] { return python_list(elements_of_arg(source)); });
}

// The UTF-16 code units of a str, as a list of ints.
PyRef CodeUnits(PyRef str) {
    return guarded<PyRef>(nullptr, [&] {
        auto units = static_entry<std::int32_t (*)(PyRef, PyRef*, std::int32_t*, const char16_t**)>(
            tables::Collection, tables::GetUnicodeBytes);
        PyRef holder = nullptr;
        std::int32_t count = 0;
        const char16_t* data = nullptr;
        if (!units(str, &holder, &count, &data)) throw_python_error();
        // holder is kept until the lambda ends, since data may point into it; letting go of it
        // before the loop could leave data dangling.
        PyOwned keep(holder);
        std::vector<ObjectRef> items;
        // A char16_t is unsigned, so each unit arrives as an int from 0 to 65535. A character
        // beyond U+FFFF takes two: U+1F600 gives 55357 and 56832.
        for (std::int32_t i = 0; i < count; ++i) items.push_back(std::make_shared<Boxed<std::int32_t>>(data[i]));
        return python_list(items);
    });
}

// An untyped value and back.
PyRef Variant(const VariantArg* value) {
    return guarded<PyRef>(nullptr, [&] { return variant_result(variant_arg(value)); });
}

// ------------------------------------------------------------------ streams

void* MemoryStreamOf(const std::uint8_t* data, std::int32_t length, std::int32_t writable) {
    return guarded<void*>(nullptr, [&] {
        // The bytes are copied, so the caller may free its buffer once the call returns. A
        // negative length counts as 0 and gives an empty stream.
        std::vector<std::uint8_t> bytes(data, data + std::max(length, 0));
        auto stream = std::make_shared<engine::MemoryStream>(std::move(bytes), writable != 0);
        return class_result(std::make_shared<StreamObject>(stream));
    });
}

void* FileStreamOf(const char* path, std::int32_t mode) {
    return guarded<void*>(nullptr, [&] {
        auto stream = std::make_shared<engine::FileStream>(path, static_cast<engine::FileMode>(mode));
        return class_result(std::make_shared<StreamObject>(stream));
    });
}

PyRef StreamBytes(void* handle) {
    return guarded<PyRef>(nullptr, [&] {
        auto& object = object_of<StreamObject>(handle, kStreamType);
        // object.stream() throws once the StreamObject is closed, so the contents must be fetched
        // before Close. Casting the pointer gives null for other kinds of stream, which leads to
        // the ArgumentException below.
        auto* memory = dynamic_cast<engine::MemoryStream*>(&object.stream());
        if (!memory) throw ArgumentException("Not a memory stream.");
        auto view = memory->bytes();
        return bytes_result(std::vector<std::uint8_t>(view.begin(), view.end()));
    });
}

// Two lowercase digits a byte, high half first: the bytes 10 and 255 give 0aff. No bytes give -,
// because StreamScript needs a word that is not empty for each operation.
std::string hex(const std::uint8_t* data, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out.empty() ? "-" : out;
}

std::vector<std::uint8_t> unhex(const std::string& text) {
    std::vector<std::uint8_t> out;
    // Reads the digits in pairs: 0aff gives 10 and 255. A single last character is dropped, so the
    // - that hex() writes for no bytes reads back as an empty vector.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// Runs stream operations and answers one word per operation:
//   r N (read, hex) | a (read to the end) | w HEX (write) | s OFFSET ORIGIN
//   (seek) | t (position) | l (length) | L N (set length) | f (flush) |
//   c (capabilities: r, w and s, or -) | b (read a byte) | B N (write a byte)
//   | x (close a Python stream)
PyRef StreamScript(const VariantArg* stream, const char* script) {
    return guarded<PyRef>(nullptr, [&] {
        StreamRef s = stream_arg(stream);
        if (!s) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
        std::istringstream in(script);
        std::string op, answer;
        // Operations and operands come from the same run of words, so each operation has to be
        // followed by all its operands.
        while (in >> op) {
            std::string word;
            if (op == "r") {
                std::size_t n;
                in >> n;
                std::vector<std::uint8_t> buffer(n);
                // read() runs before hex() starts, and its answer sets how many bytes are shown: r
                // 10 that yields 3 bytes gives six digits and not twenty.
                word = hex(buffer.data(), s->read(buffer.data(), n));
            } else if (op == "a") {
                engine::MemoryStream sink;
                s->copy_to(sink, 4096);
                word = hex(sink.bytes().data(), sink.bytes().size());
            } else if (op == "w") {
                std::string text;
                in >> text;
                std::vector<std::uint8_t> bytes = unhex(text);
                s->write(bytes.data(), bytes.size());
                word = "ok";
            } else if (op == "s") {
                std::int64_t offset;
                int origin;
                in >> offset >> origin;
                word = std::to_string(s->seek(offset, static_cast<engine::SeekOrigin>(origin)));
            } else if (op == "t") {
                word = std::to_string(s->position());
            } else if (op == "l") {
                word = std::to_string(s->length());
            } else if (op == "L") {
                std::int64_t n;
                in >> n;
                s->set_length(n);
                word = "ok";
            } else if (op == "f") {
                s->flush();
                word = "ok";
            } else if (op == "c") {
                // The letters come in the order r, w, s, so a read-only stream that can seek
                // answers rs.
                word = std::string(s->can_read() ? "r" : "") + (s->can_write() ? "w" : "") + (s->can_seek() ? "s" : "");
                if (word.empty()) word = "-";
            } else if (op == "b" || op == "B" || op == "x") {
                // These three operations call PyStream's own members, so another kind of stream is
                // refused. A handle to a StreamObject that wraps a Python file passes, since
                // stream_arg() unwraps it.
                auto* python = dynamic_cast<PyStream*>(s.get());
                if (!python) throw ArgumentException("Not a Python stream.");
                if (op == "b") {
                    word = std::to_string(python->read_byte());
                } else if (op == "B") {
                    std::int32_t byte;
                    in >> byte;
                    python->write_byte(byte);
                    word = "ok";
                } else {
                    python->close();
                    word = "ok";
                }
            } else {
                // The words gathered so far are lost when an operation throws, but the effects of
                // earlier operations on the stream remain.
                throw ArgumentException("Unknown stream operation '" + op + "'.");
            }
            // An empty answer marks the first word, so no word may be empty, or the words would no
            // longer match the operations. On a stream holding the bytes 10 and 255, r 2 t gives
            // 0aff 2.
            answer += (answer.empty() ? "" : " ") + word;
        }
        return string_result(answer);
    });
}

void* KeepStream(const VariantArg* stream) {
    return guarded<void*>(nullptr, [&] {
        StreamRef s = stream_arg(stream);
        if (!s) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
        // The StreamObject shares ownership, so the stream outlives the call that passed it. For a
        // handle this makes a second StreamObject on the same engine stream: closing one closes
        // the stream for both, while the other still holds its pointer.
        return class_result(std::make_shared<StreamObject>(s));
    });
}

void EchoStream(const VariantArg* stream, PyCollectionArg* out) {
    // A Python file comes back as the same object, a StreamObject as a new handle to a new
    // StreamObject, and null as null.
    guarded_void([&] { stream_result(stream_arg(stream), out); });
}

const MemberExport kTestingMembers[] = {
    {"ArrayFrom", export_fn(&ArrayFrom)},
    {"ArrayListFrom", export_fn(&ArrayListFrom)},
    {"CollectionFrom", export_fn(&CollectionFrom)},
    {"ReadOnlyCollectionFrom", export_fn(&ReadOnlyCollectionFrom)},
    {"PythonView", export_fn(&PythonView)},
    {"Wrap", export_fn(&Wrap)},
    {"Elements", export_fn(&Elements)},
    {"CodeUnits", export_fn(&CodeUnits)},
    {"Variant", export_fn(&Variant)},
    {"MemoryStream", export_fn(&MemoryStreamOf)},
    {"FileStream", export_fn(&FileStreamOf)},
    {"StreamBytes", export_fn(&StreamBytes)},
    {"StreamScript", export_fn(&StreamScript)},
    {"KeepStream", export_fn(&KeepStream)},
    {"EchoStream", export_fn(&EchoStream)},
};
const TypeExport kTestingExport{"Vemora.Drelon.Testing.Collections", kTestingMembers, std::size(kTestingMembers)};
// Has to stay below kTestingExport and its table, which must be set up before they are registered.
const TypeExportRegistrar kTestingRegistrar(kTestingExport);

}  // namespace
}  // namespace vemora::interop
