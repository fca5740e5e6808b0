// Engine errors.
//
// Every error the engine raises is one of these classes. Each stands for one
// exception type of the imaging library's object model and answers that
// type's full name, so that whoever reports the error across a boundary can
// name it without a table of its own.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace vemora::engine {

// Carries a message through a class tree rooted in std::exception, so a handler for a base class
// also catches what derives from it. A macro stamps out each derived class with two overrides, one
// answering its full type name and one throwing that same class. Code that holds only a base
// reference can therefore name the error or raise its type again with another text. At a boundary,
// error_report turns a caught std::exception into a name and a message that can be passed on.
class Exception : public std::exception {
public:
    // The derived classes inherit this constructor, so each is built from one string. Being
    // explicit, it keeps a plain string from turning into an exception unasked.
    explicit Exception(std::string message) : message_(std::move(message)) {}
    // The pointer looks into message_, so it must not be kept once the exception object is gone. A
    // reader that stops at the first NUL loses whatever follows one inside the message; message()
    // gives the full string.
    const char* what() const noexcept override { return message_.c_str(); }
    // Returns a reference, not a copy: a caller that needs the text after the handler ends has to
    // copy it.
    const std::string& message() const noexcept { return message_; }
    // Full name of the exception type this error stands for.
    virtual const char* type_name() const noexcept { return "System.Exception"; }
    // Raises an error of this one's type with `message`.
    [[noreturn]] virtual void raise_with(std::string message) const { throw Exception(std::move(message)); }

private:
    // Has no setter, and derived classes can read it only through message(). raise_with leaves it
    // alone too, since it builds a new object for the new text.
    std::string message_;
};

// Each class needs its own raise_with because a throw expression uses the static type of its
// operand: `throw *this` in the base would slice the object down to Exception. With the override,
// an ArgumentNullException held as `const Exception&` raises another ArgumentNullException, which
// handlers for ArgumentException and SystemException still catch. FullName must be a string
// literal, so that the pointer returned stays valid after the exception is destroyed.
#define VEMORA_ENGINE_EXCEPTION(Name, Base, FullName)                                                     \
    class Name : public Base {                                                                            \
    public:                                                                                               \
        using Base::Base;                                                                                 \
        const char* type_name() const noexcept override { return FullName; }                              \
        [[noreturn]] void raise_with(std::string message) const override { throw Name(std::move(message)); } \
    };

// A base has to be listed before the classes built on it, as the macro needs it complete. The base
// chosen decides which handlers match: ObjectDisposedException is also caught as
// InvalidOperationException, and EndOfStreamException as IOException, so handlers for derived
// types must come first.
VEMORA_ENGINE_EXCEPTION(SystemException, Exception, "System.SystemException")
VEMORA_ENGINE_EXCEPTION(ArgumentException, SystemException, "System.ArgumentException")
VEMORA_ENGINE_EXCEPTION(ArgumentNullException, ArgumentException, "System.ArgumentNullException")
VEMORA_ENGINE_EXCEPTION(ArgumentOutOfRangeException, ArgumentException, "System.ArgumentOutOfRangeException")
VEMORA_ENGINE_EXCEPTION(InvalidEnumArgumentException, ArgumentException,
                        "System.ComponentModel.InvalidEnumArgumentException")
VEMORA_ENGINE_EXCEPTION(InvalidOperationException, SystemException, "System.InvalidOperationException")
VEMORA_ENGINE_EXCEPTION(ObjectDisposedException, InvalidOperationException, "System.ObjectDisposedException")
VEMORA_ENGINE_EXCEPTION(NotImplementedException, SystemException, "System.NotImplementedException")
VEMORA_ENGINE_EXCEPTION(NotSupportedException, SystemException, "System.NotSupportedException")
VEMORA_ENGINE_EXCEPTION(IndexOutOfRangeException, SystemException, "System.IndexOutOfRangeException")
VEMORA_ENGINE_EXCEPTION(NullReferenceException, SystemException, "System.NullReferenceException")
VEMORA_ENGINE_EXCEPTION(InvalidCastException, SystemException, "System.InvalidCastException")
VEMORA_ENGINE_EXCEPTION(OverflowException, SystemException, "System.OverflowException")
VEMORA_ENGINE_EXCEPTION(FormatException, SystemException, "System.FormatException")
VEMORA_ENGINE_EXCEPTION(KeyNotFoundException, SystemException, "System.Collections.Generic.KeyNotFoundException")
VEMORA_ENGINE_EXCEPTION(OutOfMemoryException, SystemException, "System.OutOfMemoryException")
VEMORA_ENGINE_EXCEPTION(IOException, SystemException, "System.IO.IOException")
VEMORA_ENGINE_EXCEPTION(EndOfStreamException, IOException, "System.IO.EndOfStreamException")
VEMORA_ENGINE_EXCEPTION(FileNotFoundException, IOException, "System.IO.FileNotFoundException")
VEMORA_ENGINE_EXCEPTION(DirectoryNotFoundException, IOException, "System.IO.DirectoryNotFoundException")
VEMORA_ENGINE_EXCEPTION(UnauthorizedAccessException, SystemException, "System.UnauthorizedAccessException")

// The imaging library's own exceptions.
VEMORA_ENGINE_EXCEPTION(FrameworkException, Exception, "Vemora.PSD.CoreExceptions.FrameworkException")
VEMORA_ENGINE_EXCEPTION(CompressorException, FrameworkException, "Vemora.PSD.CoreExceptions.CompressorException")
VEMORA_ENGINE_EXCEPTION(RleCompressorException, CompressorException,
                        "Vemora.PSD.CoreExceptions.Compressors.RleCompressorException")
VEMORA_ENGINE_EXCEPTION(DeflateCompressorException, CompressorException,
                        "Vemora.PSD.CoreExceptions.Compressors.DeflateCompressorException")
VEMORA_ENGINE_EXCEPTION(LzwCompressorException, CompressorException,
                        "Vemora.PSD.CoreExceptions.Compressors.LzwCompressorException")
VEMORA_ENGINE_EXCEPTION(OperationInterruptedException, FrameworkException,
                        "Vemora.PSD.CoreExceptions.OperationInterruptedException")
VEMORA_ENGINE_EXCEPTION(StreamReadException, FrameworkException, "Vemora.PSD.CoreExceptions.StreamReadException")
VEMORA_ENGINE_EXCEPTION(XmpException, FrameworkException, "Vemora.PSD.CoreExceptions.XmpException")
VEMORA_ENGINE_EXCEPTION(LimitMemoryException, Exception, "Vemora.PSD.CoreExceptions.LimitMemoryException")
VEMORA_ENGINE_EXCEPTION(DataMissmatchError, Exception, "Vemora.PSD.CoreExceptions.DataMissmatchError")
VEMORA_ENGINE_EXCEPTION(RdOptimizationError, Exception, "Vemora.PSD.CoreExceptions.RdOptimizationError")
VEMORA_ENGINE_EXCEPTION(ImageException, Exception, "Vemora.PSD.CoreExceptions.ImageException")
VEMORA_ENGINE_EXCEPTION(ImageCreateException, ImageException, "Vemora.PSD.CoreExceptions.ImageCreateException")
VEMORA_ENGINE_EXCEPTION(ImageLoadException, ImageException, "Vemora.PSD.CoreExceptions.ImageLoadException")
VEMORA_ENGINE_EXCEPTION(ImageSaveException, ImageException, "Vemora.PSD.CoreExceptions.ImageSaveException")
VEMORA_ENGINE_EXCEPTION(PsdImageException, ImageException, "Vemora.PSD.CoreExceptions.ImageFormats.PsdImageException")
VEMORA_ENGINE_EXCEPTION(PsdImageArgumentException, PsdImageException,
                        "Vemora.PSD.CoreExceptions.ImageFormats.PsdImageArgumentException")
VEMORA_ENGINE_EXCEPTION(PsdImageResourceException, PsdImageException,
                        "Vemora.PSD.CoreExceptions.ImageFormats.PsdImageResourceException")
VEMORA_ENGINE_EXCEPTION(BmpImageException, ImageException, "Vemora.PSD.CoreExceptions.ImageFormats.BmpImageException")
VEMORA_ENGINE_EXCEPTION(GifImageException, ImageException, "Vemora.PSD.CoreExceptions.ImageFormats.GifImageException")
VEMORA_ENGINE_EXCEPTION(Jpeg2000Exception, ImageException, "Vemora.PSD.CoreExceptions.ImageFormats.Jpeg2000Exception")
VEMORA_ENGINE_EXCEPTION(JpegException, ImageException, "Vemora.PSD.CoreExceptions.ImageFormats.JpegException")
VEMORA_ENGINE_EXCEPTION(JpegLoadException, JpegException, "Vemora.PSD.CoreExceptions.ImageFormats.JpegLoadException")
VEMORA_ENGINE_EXCEPTION(PngImageException, Exception, "Vemora.PSD.CoreExceptions.ImageFormats.PngImageException")
VEMORA_ENGINE_EXCEPTION(TiffImageException, ImageException, "Vemora.PSD.CoreExceptions.ImageFormats.TiffImageException")

#undef VEMORA_ENGINE_EXCEPTION

// What an exception caught at a boundary stands for: an engine error as it
// is; a failure of the C++ runtime (an allocation refused, a container asked
// for more than it can hold) as the exception type it amounts to, with a
// text for users rather than the runtime's own.
struct ErrorReport {
    // Borrowed, not owned: it has to point at storage that outlives the report, as the literals
    // returned by type_name() do. The message is a string of its own, so the report can be used
    // after the exception is gone.
    const char* type_name;
    std::string message;
};
// Catch by reference before calling this. A handler that takes std::exception by value slices the
// object, and its type name and message are lost. Thrown objects not derived from std::exception
// cannot be passed here and need a handler of their own.
ErrorReport error_report(const std::exception& e);

}  // namespace vemora::engine
