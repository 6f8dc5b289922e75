// A first client of the library: everything it uses comes from one header, <quarnel.h>, and two
// libraries, -lquarnel50md -lqBase50md. It makes value objects and lists, holds them in handles,
// casts with and without a check, reads type records, and catches the library's typed
// exceptions. The kernel behind the interface arrives with later releases; this client shows
// the object system every interface call travels through.
#include <quarnel.h>

#include <qb/format.h>

#include <cstdio>

int main() {
    // Value objects live in reference-counted handles: the last handle releases them.
    xrchandle<KPoint3D> origin = KCreatePoint3D(0.0, 0.0, 0.0);
    xrchandle<KVector3D> x_axis = KCreateVector3D(1.0, 0.0, 0.0);
    xrchandle<KVector3D> y_axis = KCreateVector3D(0.0, 1.0, 0.0);
    xrchandle<KCsys> csys = KCsys::Create(origin, x_axis, y_axis);

    // Lists are counted objects too; they hold a reference to every element.
    xrchandle<KPoint3DList> points = KPoint3DList::create();
    points->Append(origin);
    points->Append(KCreatePoint3D(1.0, 2.0, 3.0));
    std::printf("a list of %d points\n", points->GetCount());

    // Every object knows its type record; casts ask it.
    xobject* object = csys.GetPtr();
    std::printf("the csys is a \"%s\"\n", object->getCipTypeName());
    std::printf("a list seen as a csys: %s\n", KCsys::softcast(points.GetPtr()) ? "yes" : "null");
    try {
        KPoint3DList::cast(object);
    } catch (cipXTypeMismatch* mismatch) {
        xrcunihandle<xthrowable> held(mismatch); // take over the reference that travelled
        xrcunirelease(mismatch);
        std::printf("cast refused: expected \"%s\"\n", mismatch->GetTypeName());
    }

    // Interface errors are exceptions; a sequence index out of range is one of them.
    try {
        points->Get(5);
    } catch (xthrowable* error) {
        xrcunihandle<xthrowable> held(error);
        xrcunirelease(error);
        std::printf("Get(5) refused: %s\n", error->getCipTypeName());
    }

    // Numbers are formatted the same whatever the locale, as file formats need.
    char text[64];
    btk_sprintf(text, sizeof text, "%16.8E|%.17g", 1234.5678, 0.1);
    std::printf("formatted: %s\n", text);
    return 0;
}
