// The runtime driving the toy extension module end to end, as a front end would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "toy_module.hpp"

namespace {

using vornel::Error;
using vornel::Matrix;
using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

using Strings = std::vector<std::string>;

// Loading the same path again gives the same Module, so tests can call this freely without loading
// anything twice.
vornel::Module& toy() {
  return vornel::load_module(TOY_MODULE_PATH);
}

// The symbol is looked up on the first call and the pointer kept. It refers to the module's own
// counters, so later reads see their current values, and tests can also write to them.
ToyStats& stats() {
  static ToyStats* s = reinterpret_cast<ToyStatsFunction>(toy().symbol("toy_stats"))();
  return *s;
}

// The message of the Error that f throws; fails the test when it throws none.
template <typename F>
std::string error_of(F&& f) {
  // Catches nothing but Error: an exception of another type goes on to googletest, which fails the
  // test.
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  // Does not stop the test, so the caller goes on to compare its expected message with an empty
  // text.
  ADD_FAILURE() << "no error";
  return {};
}

// Takes the counters before each test and compares them afterwards. The tests keep their Refs and
// Values in local variables, which are gone by the time TearDown runs; one stored in the fixture
// would still be alive then and count as left behind.
class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loads the module before the counts are taken, so that whatever loading creates belongs to
    // the baseline and does not look like a leak of the first test.
    stats();
    handles_ = vornel::live_handles();
    arrays_ = vnLiveArrayCount();
    released_ = stats().released_instances;
  }
  // Every test leaves nothing behind: no handle, object, array or value of the module.
  void TearDown() override {
    EXPECT_EQ(vornel::live_handles(), handles_);
    EXPECT_EQ(vnLiveArrayCount(), arrays_);
    // The module's live counters are compared with zero, not with a baseline, since no test may
    // leave an object or value for the next.
    EXPECT_EQ(stats().live_objects, 0);
    EXPECT_EQ(stats().live_reals, 0);
    EXPECT_EQ(stats().live_vectors, 0);
    EXPECT_EQ(stats().live_converted, 0);
  }
  // Throws Error when the package or the class is not found, so a misspelt name shows up here and
  // not as a null class further on.
  static KDClass* cls(const char* name) { return vornel::find_class("toy", name); }
  static Ref make(const char* name) { return vornel::create(cls(name)); }
  static Value row(std::vector<double> values) {
    // Read before the call, because arguments are evaluated in no fixed order and the vector might
    // already have been moved from.
    const int n = static_cast<int>(values.size());
    return Value::from_doubles(1, n, std::move(values));
  }
  // The module's counter only runs on from test to test, so the value at SetUp is subtracted.
  long released() const { return stats().released_instances - released_; }

  long handles_ = 0;
  long arrays_ = 0;
  long released_ = 0;
};

TEST_F(Runtime, LoadingRegistersThePackageOnceAndReportsFailures) {
  vornel::Module& module = toy();
  EXPECT_EQ(&vornel::load_module(TOY_MODULE_PATH), &module);
  ASSERT_EQ(module.packages().size(), 1u);
  EXPECT_STREQ(module.packages()[0]->getName(), "toy");
  EXPECT_EQ(vornel::find_package("toy"), module.packages()[0]);
  // A missing symbol is reported as null, unlike a missing module, which is an Error.
  EXPECT_EQ(module.symbol("no_such_symbol"), nullptr);

  // The wording of the reason comes from the platform's loader, so the test looks for the path and
  // a known fragment and not for the full message.
  const std::string message = error_of([] { vornel::load_module("/no/such/module.so"); });
  EXPECT_NE(message.find("/no/such/module.so"), std::string::npos) << message;
#ifdef _WIN32
  EXPECT_NE(message.find("(error 126)"), std::string::npos) << message;  // module not found
#else
  EXPECT_NE(message.find("No such file"), std::string::npos) << message;
#endif
}

TEST_F(Runtime, ClassesPropertiesAndMethodsAreFoundInOrder) {
  Strings classes;
  // The order of the classes is part of the check; a front end can show them in this order without
  // sorting.
  for (KDClass* c : vornel::find_package("toy")->classes()) classes.push_back(c->getName());
  EXPECT_EQ(classes, (Strings{"Thing", "Widget", "Gadget", "Abstract", "Hidden"}));

  // The superclass's first; a name the subclass declares again keeps its place.
  EXPECT_EQ(vornel::property_names(cls("Widget")),
            (Strings{"weight", "label", "offset", "partner", "items", "colour", "best"}));
  // Widget gets these three from Thing, where the later tests call them.
  EXPECT_EQ(vornel::method_names(cls("Widget")), (Strings{"adjust", "make_child", "describe"}));
  // Widget declares "weight" again as read-only, while Thing's stays writable. Lookup by name must
  // find Widget's version, and so must the list, where it takes the first place that Thing's had.
  EXPECT_TRUE(vornel::find_property(cls("Widget"), "weight")->isReadOnly());
  EXPECT_TRUE(vornel::all_properties(cls("Widget"))[0]->isReadOnly());
  EXPECT_FALSE(vornel::find_property(cls("Thing"), "weight")->isReadOnly());
  EXPECT_TRUE(vornel::property_names(cls("Gadget")).empty());

  // The texts are compared whole, as they reach the user: each names what was sought and where.
  EXPECT_EQ(error_of([] { vornel::find_package("nope"); }), "no package 'nope'");
  EXPECT_EQ(error_of([] { cls("Nope"); }), "no class 'Nope' in package 'toy'");
  EXPECT_EQ(error_of([] { vornel::find_property(cls("Thing"), "colour"); }),
            "class 'Thing' has no property 'colour'");
  EXPECT_EQ(error_of([] { vornel::find_method(cls("Gadget"), "adjust"); }),
            "class 'Gadget' has no method 'adjust'");
}

TEST_F(Runtime, CreateGivesATopHandleAndLettingGoReleasesTheInstance) {
  Ref thing = make("Thing");
  ASSERT_TRUE(thing);
  EXPECT_EQ(thing.class_of(), cls("Thing"));
  // The Ref holds the one reference, so letting it go is enough to destroy the handle.
  EXPECT_EQ(thing.get()->referenceCount(), 1);
  EXPECT_FALSE(vornel::above(thing));
  EXPECT_TRUE(vornel::below(thing).empty());
  EXPECT_EQ(stats().live_objects, 1);

  Ref widget = make("Widget");
  EXPECT_TRUE(vornel::is_a(widget, cls("Thing")));
  EXPECT_FALSE(vornel::is_a(thing, cls("Widget")));

  // Drops the last reference, upon which the module frees the instance: one release, and of the
  // two objects just the widget is left.
  thing.reset();
  EXPECT_EQ(released(), 1);
  EXPECT_EQ(stats().live_objects, 1);
}

TEST_F(Runtime, CreateFailuresAreErrors) {
  // Here the runtime supplies the message, naming the class; for Abstract the module gives its own
  // reason, which must come through without a prefix.
  EXPECT_EQ(error_of([] { make("Hidden"); }),
            "class 'Hidden' offers no constructor without arguments");
  // The module's own message, unchanged.
  EXPECT_EQ(error_of([] { make("Abstract"); }), "Abstract things cannot be made.");
  // A null class is answered with an Error too.
  EXPECT_THROW(vornel::create(nullptr), Error);
}

TEST_F(Runtime, RealAndTextProperties) {
  Ref thing = make("Thing");
  vornel::set(thing, "weight", Value::from_scalar(2.5));
  Value weight = vornel::get(thing, "weight");
  EXPECT_EQ(weight.as_scalar(), 2.5);
  // The Value from the read is still in scope, so a zero here shows that it holds a copy and does
  // not keep the module's real alive.
  EXPECT_EQ(stats().live_reals, 0);  // released after the read

  vornel::set(thing, "label", Value::from_text("hello"));
  EXPECT_EQ(vornel::get(thing, "label").as_text(), "hello");
  // An empty text is a proper value that replaces "hello"; it is not the same as an empty Value,
  // which a text property is not given here.
  vornel::set(thing, "label", Value::from_text(""));
  EXPECT_EQ(vornel::get(thing, "label").as_text(), "");

  Ref widget = make("Widget");
  vornel::set(widget, "colour", Value::from_text("red"));
  // "label" is declared by Thing, so this goes through the superclass's property on a Widget
  // object.
  vornel::set(widget, "label", Value::from_text("inherited"));
  EXPECT_EQ(vornel::get(widget, "colour").as_text(), "red");
  EXPECT_EQ(vornel::get(widget, "label").as_text(), "inherited");
  // Read-only properties can still be read; this one shows its starting value.
  EXPECT_EQ(vornel::get(widget, "weight").as_scalar(), 0.0);
}

TEST_F(Runtime, RealAndTextPropertiesRejectOtherValues) {
  Ref thing = make("Thing");
  // Known values to begin with, so that the reads after the loop can show that no refused set got
  // through.
  vornel::set(thing, "weight", Value::from_scalar(1));
  vornel::set(thing, "label", Value::from_text("kept"));
  // Each row breaks one rule: the shape, the number class, the kind, a missing value, and a NUL
  // inside a text. The text in the last row is built with its length of 7, since otherwise it
  // would end at the NUL and be accepted as "cut".
  const struct {
    const char* property;
    Value value;
    const char* message;
  } cases[] = {
      {"weight", row({1, 2}),
       "property 'weight' of class 'Thing' expects a real 1x1 double matrix, got a 1x2 matrix"},
      {"weight", Value::from_matrix(Matrix{1, 1, vnINT32_CLASS, {3}, {}}),
       "property 'weight' of class 'Thing' expects a real 1x1 double matrix, got a 1x1 matrix "
       "of a class other than double"},
      {"weight", Value::from_text("3"),
       "property 'weight' of class 'Thing' expects a real 1x1 double matrix, got a text"},
      {"weight", Value(),
       "property 'weight' of class 'Thing' expects a real 1x1 double matrix, got an empty "
       "value"},
      {"label", Value::from_scalar(1),
       "property 'label' of class 'Thing' expects a text, got a 1x1 matrix"},
      {"label", Value::from_text(std::string("cut\0off", 7)),
       "property 'label' of class 'Thing' expects a text without NUL characters"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { vornel::set(thing, c.property, c.value); }), c.message);
  }
  EXPECT_EQ(vornel::get(thing, "weight").as_scalar(), 1.0);
  EXPECT_EQ(vornel::get(thing, "label").as_text(), "kept");

  Ref widget = make("Widget");
  // A real 1x1 value fits the type, so nothing but the read-only mark can refuse it.
  EXPECT_EQ(error_of([&] { vornel::set(widget, "weight", Value::from_scalar(2)); }),
            "property 'weight' of class 'Widget' is read-only");
}

TEST_F(Runtime, MatrixTypeConvertsBothWays) {
  Ref thing = make("Thing");
  // Given as a 3x1 column, read back as a 1x3 row: the module takes either form and always returns
  // the row, so callers cannot count on getting their own shape back.
  vornel::set(thing, "offset", Value::from_doubles(3, 1, {1, 2, 3}));
  Value offset = vornel::get(thing, "offset");
  // Refers into the named Value, which must stay in scope as long as m is used.
  const Matrix& m = offset.as_matrix();
  EXPECT_EQ(m.rows, 1);
  EXPECT_EQ(m.columns, 3);
  EXPECT_EQ(m.class_id, vnDOUBLE_CLASS);
  EXPECT_EQ(m.real, (std::vector<double>{1, 2, 3}));

  vornel::set(thing, "offset", row({4, 5, 6}));
  EXPECT_EQ(vornel::get(thing, "offset").as_matrix().real, (std::vector<double>{4, 5, 6}));
}

// The runtime leaves the shape to the module's own conversion, so the user sees the module's text
// and not one made by the runtime.
TEST_F(Runtime, WrongShapedMatrixIsRejectedWithTheModulesMessage) {
  Ref thing = make("Thing");
  vornel::set(thing, "offset", row({1, 2, 3}));
  // Four numbers instead of three, none at all, and three numbers of the wrong class.
  for (const Value& bad : {row({1, 2, 3, 4}), Value::from_doubles(0, 0, {}),
                           Value::from_matrix(Matrix{3, 1, vnINT32_CLASS, {7, 8, 9}, {}})}) {
    EXPECT_EQ(error_of([&] { vornel::set(thing, "offset", bad); }),
              "Parameter must be double array of length 3.");
  }
  // The conversion fails before the property is written, so the earlier row survives all three
  // attempts.
  EXPECT_EQ(vornel::get(thing, "offset").as_matrix().real, (std::vector<double>{1, 2, 3}));
  // A value the host itself cannot pass to a matrix type is refused before the module.
  EXPECT_EQ(error_of([&] { vornel::set(thing, "offset", Value::from_text("1,2,3")); }),
            "property 'offset' of class 'Thing' expects a matrix, got a text");
}

TEST_F(Runtime, NumbersOfManyObjectsInOneMatrix) {
  std::vector<Ref> things = {make("Thing"), make("Widget"), make("Thing")};
  for (std::size_t i = 0; i < things.size(); ++i) {
    // Object i gets i, 10i and 100i, so a mix-up of objects or of positions would show in the
    // joined matrix.
    vornel::set(things[i], "offset", row({1.0 * i, 10.0 * i, 100.0 * i}));
  }
  vornel::set(things[0], "weight", Value::from_scalar(0.5));
  vornel::set(things[2], "weight", Value::from_scalar(2.5));

  // One column per object, in the order of the list. The Widget in the middle contributes its
  // read-only weight of 0.
  Matrix weights = vornel::get_numbers(things, "weight");
  EXPECT_EQ(weights.rows, 1);
  EXPECT_EQ(weights.columns, 3);
  EXPECT_EQ(weights.real, (std::vector<double>{0.5, 0, 2.5}));
  EXPECT_EQ(stats().live_reals, 0);
  // The 1x3 rows are put side by side: object 0 fills columns 1 to 3, object 1 columns 4 to 6 and
  // object 2 columns 7 to 9.
  Matrix offsets = vornel::get_numbers(things, "offset");
  EXPECT_EQ(offsets.rows, 1);
  EXPECT_EQ(offsets.columns, 9);
  EXPECT_EQ(offsets.real, (std::vector<double>{0, 0, 0, 1, 10, 100, 2, 20, 200}));
  // No objects give a matrix without columns rather than an error.
  EXPECT_EQ(vornel::get_numbers({}, "weight").columns, 0);

  // Nine values in three columns, stored column by column, make one column per object: the second
  // object gets 4, 5 and 6.
  vornel::set_numbers(things, "offset",
                      Matrix{3, 3, vnDOUBLE_CLASS, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}});
  EXPECT_EQ(vornel::get(things[1], "offset").as_matrix().real, (std::vector<double>{4, 5, 6}));
  // Leaves out the Widget, whose weight is read-only and would have the whole call refused.
  const std::vector<Ref> plain = {things[0], things[2]};
  vornel::set_numbers(plain, "weight", Matrix{1, 2, vnDOUBLE_CLASS, {7, 8}, {}});
  EXPECT_EQ(vornel::get(things[2], "weight").as_scalar(), 8.0);
  // The values the module converted for setting are released again once they are stored.
  EXPECT_EQ(stats().live_converted, 0);
}

// A call that fails for the second object must not have changed the first, or a failed assignment
// would leave the list half updated.
TEST_F(Runtime, NumbersOfManyObjectsAreCheckedBeforeAnyIsSet) {
  std::vector<Ref> things = {make("Thing"), make("Widget")};
  vornel::set(things[0], "weight", Value::from_scalar(1));
  // In the first row the Thing alone could take its 5, but the Widget after it is read-only. The
  // others cover values too wide for one object, 3 columns for 2 objects, a property without
  // numbers, an empty handle in second place, and a shape that the module itself refuses.
  const struct {
    std::vector<Ref> objects;
    const char* property;
    Matrix values;
    const char* message;
  } cases[] = {
      {things, "weight", Matrix{1, 2, vnDOUBLE_CLASS, {5, 6}, {}},
       "property 'weight' of class 'Widget' is read-only"},
      {{things[0]},
       "weight",
       Matrix{1, 2, vnDOUBLE_CLASS, {5, 6}, {}},
       "property 'weight' of class 'Thing' expects a real 1x1 double matrix, got a 1x2 matrix"},
      {things, "weight", Matrix{1, 3, vnDOUBLE_CLASS, {5, 6, 7}, {}},
       "setting 'weight': 3 columns of values do not divide among 2 objects"},
      {{things[0]},
       "label",
       Matrix{1, 1, vnDOUBLE_CLASS, {5}, {}},
       "property 'label' of class 'Thing' holds no numbers but values of type 'string'"},
      {{things[0], Ref()},
       "weight",
       Matrix{1, 2, vnDOUBLE_CLASS, {5, 6}, {}},
       "setting 'weight' needs an object, got an empty handle"},
      {{things[0]},
       "offset",
       Matrix{1, 2, vnDOUBLE_CLASS, {5, 6}, {}},
       "Parameter must be double array of length 3."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { vornel::set_numbers(c.objects, c.property, c.values); }), c.message);
  }
  // Still the 1 set at the start. The rows offer 5 or more, so a value that slipped through would
  // be seen.
  EXPECT_EQ(vornel::get(things[0], "weight").as_scalar(), 1.0);
  // Reading is held to the same rule as setting: a text property gives an error, not an empty
  // matrix.
  EXPECT_EQ(error_of([&] { vornel::get_numbers(things, "label"); }),
            "property 'label' of class 'Thing' holds no numbers but values of type 'string'");
}

TEST_F(Runtime, HandlePropertiesAcceptTheClassAndItsSubclassesOnly) {
  Ref thing = make("Thing");
  Ref other = make("Thing");
  Ref widget = make("Widget");
  Ref gadget = make("Gadget");
  // A partner that was never set reads as an empty Value.
  EXPECT_TRUE(vornel::get(thing, "partner").empty());

  vornel::set(thing, "partner", Value::from_handle(other));
  EXPECT_EQ(vornel::get(thing, "partner").as_handle(), other);
  vornel::set(thing, "partner", Value::from_handle(widget));
  Value partner = vornel::get(thing, "partner");
  EXPECT_EQ(partner.as_handle(), widget);
  // The property adds no reference to the handle itself, so a count of 3 here would mean that the
  // runtime had kept one too many.
  EXPECT_EQ(widget.get()->referenceCount(), 2);  // the test's and the Value's

  EXPECT_EQ(error_of([&] { vornel::set(thing, "partner", Value::from_handle(gadget)); }),
            "property 'partner' of class 'Thing' expects a handle of class 'Thing', got a handle "
            "of class 'Gadget'");
  // The rule works in one direction: a Widget can stand where a Thing is wanted, but not a Thing
  // where a Widget is.
  EXPECT_EQ(error_of([&] { vornel::set(widget, "best", Value::from_handle(other)); }),
            "property 'best' of class 'Widget' expects a handle of class 'Widget', got a handle "
            "of class 'Thing'");
  // An empty handle and an empty Value are refused alike, yet named differently, so the message
  // tells which was passed. Neither serves to clear the property.
  EXPECT_EQ(error_of([&] { vornel::set(thing, "partner", Value::from_handle(Ref())); }),
            "property 'partner' of class 'Thing' expects a handle of class 'Thing', got an "
            "empty handle");
  EXPECT_EQ(error_of([&] { vornel::set(thing, "partner", Value()); }),
            "property 'partner' of class 'Thing' expects a handle of class 'Thing', got an "
            "empty value");
  // After four refused sets, two of them on "partner" with nothing in them, the last accepted
  // partner is still in place.
  EXPECT_EQ(vornel::get(thing, "partner").as_handle(), widget);
}

TEST_F(Runtime, HandleListProperties) {
  Ref thing = make("Thing");
  Ref a = make("Thing");
  Ref w = make("Widget");
  Ref gadget = make("Gadget");
  vornel::set(thing, "items", Value::from_handles({a, w, a}));
  Value items = vornel::get(thing, "items");
  // Order and repeats are kept: the same handle may stand in the list twice.
  EXPECT_EQ(items.as_handles(), (std::vector<Ref>{a, w, a}));
  // Checked while items is still in scope, so the Value has its own list and the module's vector
  // has been released.
  EXPECT_EQ(stats().live_vectors, 0);

  // Elements are counted from 1 in messages, so the gadget at index 1 is element 2.
  EXPECT_EQ(error_of([&] {
              vornel::set(thing, "items", Value::from_handles({a, gadget}));
            }),
            "property 'items' of class 'Thing' element 2 expects a handle of class 'Thing', got "
            "a handle of class 'Gadget'");
  // A single handle is not taken for a list of one.
  EXPECT_EQ(error_of([&] { vornel::set(thing, "items", Value::from_handle(a)); }),
            "property 'items' of class 'Thing' expects a list of handles of class 'Thing', got "
            "a handle of class 'Thing'");
  // The list is replaced as a whole or not at all: the refused one began with a valid element, yet
  // the three old ones remain.
  EXPECT_EQ(vornel::get(thing, "items").as_handles().size(), 3u);

  // An empty list is accepted and clears the property, unlike an empty handle for "partner".
  vornel::set(thing, "items", Value::from_handles({}));
  EXPECT_TRUE(vornel::get(thing, "items").as_handles().empty());
}

// What an accessor gives from a temporary outlives it: a range-for over a property read's
// handles, and texts and matrices bound to references, stay valid after the read's Value is
// gone (the sanitizer build sees any use of freed memory).
TEST_F(Runtime, AccessorsOfATemporaryValueOwnWhatTheyReturn) {
  Ref thing = make("Thing");
  Ref a = make("Thing");
  // Longer than the small buffer inside common std::string implementations, so the characters lie
  // on the heap, where the sanitizer can notice a read after they are freed.
  vornel::set(a, "label", Value::from_text(std::string(64, 'a')));
  Ref w = make("Widget");
  vornel::set(w, "label", Value::from_text(std::string(64, 'w')));
  vornel::set(thing, "items", Value::from_handles({a, w, a}));
  std::string labels;
  // The loop keeps alive what as_handles() returns but, before C++23, not the Value it was called
  // on. A reference into that Value would dangle from the first step on.
  for (const Ref& item : vornel::get(thing, "items").as_handles()) {
    labels += vornel::get(item, "label").as_text().substr(0, 1);
  }
  EXPECT_EQ(labels, "awa");

  // Binding to a const reference extends the life of a returned object, which works only because
  // as_text() on a temporary returns by value.
  const std::string& label = vornel::get(w, "label").as_text();
  vornel::set(thing, "offset", row({1, 2, 3}));
  const vornel::Matrix& offset = vornel::get(thing, "offset").as_matrix();
  EXPECT_EQ(label, std::string(64, 'w'));
  EXPECT_EQ(offset.real, (std::vector<double>{1, 2, 3}));
  // Here the Value is made on the spot and not read from a property; the Ref must hold its own
  // reference after the Value is gone.
  const Ref& held = Value::from_handle(w).as_handle();
  EXPECT_EQ(held, w);
}

TEST_F(Runtime, PropertyAccessNeedsAReceiverThatHasTheProperty) {
  Ref gadget = make("Gadget");
  // An empty Ref has no class to name, so the message gives the action and the property instead.
  EXPECT_EQ(error_of([] { vornel::get(Ref(), "weight"); }),
            "reading 'weight' needs an object, got an empty handle");
  EXPECT_EQ(error_of([] { vornel::set(Ref(), "weight", Value::from_scalar(1)); }),
            "setting 'weight' needs an object, got an empty handle");
  // A valid object of a class without the property gets the lookup's own message.
  EXPECT_EQ(error_of([&] { vornel::get(gadget, "weight"); }),
            "class 'Gadget' has no property 'weight'");
}

// The module notes the index of the signature that ran in last_signature, which tells the four
// forms of "adjust" apart: a real, a text, a handle with a real, and a matrix.
TEST_F(Runtime, InvokeChoosesTheSignatureByArgumentKinds) {
  Ref thing = make("Thing");
  Ref other = make("Widget");
  vornel::set(thing, "weight", Value::from_scalar(2));
  vornel::set(other, "label", Value::from_text("x"));

  EXPECT_TRUE(vornel::invoke(thing, "adjust", {Value::from_scalar(3)}).empty());
  EXPECT_EQ(stats().last_signature, 0);
  // The real form multiplies: 2 times 3 is 6.
  EXPECT_EQ(vornel::get(thing, "weight").as_scalar(), 6.0);

  vornel::invoke(thing, "adjust", {Value::from_text("renamed")});
  EXPECT_EQ(stats().last_signature, 1);
  EXPECT_EQ(vornel::get(thing, "label").as_text(), "renamed");

  vornel::invoke(other, "adjust", {Value::from_handle(thing), Value::from_scalar(0.5)});
  EXPECT_EQ(stats().last_signature, 2);
  // The thing was passed as an argument here, not as the receiver, and its weight stays at 6.
  EXPECT_EQ(vornel::get(thing, "weight").as_scalar(), 6.0);
  EXPECT_EQ(vornel::invoke(thing, "describe", {}).as_text(), "renamed");

  // Three numbers do not fit the real 1x1 form, so the choice falls to the matrix one.
  vornel::invoke(thing, "adjust", {row({7, 8, 9})});
  EXPECT_EQ(stats().last_signature, 3);
  EXPECT_EQ(vornel::get(thing, "offset").as_matrix().real, (std::vector<double>{7, 8, 9}));
}

TEST_F(Runtime, InvokeRefusesArgumentsNoSignatureTakes) {
  Ref thing = make("Thing");
  Ref gadget = make("Gadget");
  // A value that is no signature's index, so any call that got as far as the method would
  // overwrite it.
  stats().last_signature = -1;
  // The counts come from the signatures: three forms take one argument and one takes two.
  EXPECT_EQ(error_of([&] { vornel::invoke(thing, "adjust", {}); }),
            "method 'adjust' of class 'Thing' takes 1 or 2 argument(s), not 0");
  // With two arguments just one signature is possible, so the message gives that one's reason
  // alone.
  EXPECT_EQ(error_of([&] {
              vornel::invoke(thing, "adjust", {Value::from_handle(gadget), Value::from_scalar(1)});
            }),
            "method 'adjust' of class 'Thing': argument 1 expects a handle of class 'Thing', got a "
            "handle of class 'Gadget'");
  // Three signatures take one argument, and the message joins the reason of each with "; or", in
  // the order of the signatures.
  EXPECT_EQ(error_of([&] { vornel::invoke(thing, "adjust", {Value::from_handles({})}); }),
            "method 'adjust' of class 'Thing': argument 1 expects a real 1x1 double matrix, got "
            "a list of 0 handles; or argument 1 expects a text, got a list of 0 handles; or "
            "argument 1 expects a matrix, got a list of 0 handles");
  // A 1x2 matrix is of the right kind, so the signature is chosen, but the module's conversion
  // refuses the length before the method runs.
  EXPECT_EQ(error_of([&] {
              vornel::invoke(thing, "adjust", {row({1, 2})});
            }),
            "Parameter must be double array of length 3.");
  EXPECT_EQ(error_of([&] { vornel::invoke(Ref(), "adjust", {}); }),
            "invoking 'adjust' needs an object, got an empty handle");
  EXPECT_EQ(stats().last_signature, -1);  // the module was never called
}

TEST_F(Runtime, ChildHandleKeepsItsParentAliveAndUnlinksWhenGone) {
  Ref parent = make("Thing");
  Ref child = vornel::invoke(parent, "make_child", {}).as_handle();
  ASSERT_TRUE(child);
  // The Value that carried the result is gone, so the child's Ref holds the sole reference.
  EXPECT_EQ(child.get()->referenceCount(), 1);
  EXPECT_EQ(vornel::above(child), parent);
  EXPECT_EQ(vornel::below(parent), std::vector<Ref>{child});

  // Kept as an address to compare with after parent is let go. It stays valid because the child
  // holds a reference to the handle.
  KDInterface* parent_handle = parent.get();
  parent.reset();
  EXPECT_EQ(released(), 0);
  // Takes a reference of its own, so it must be reset before the child goes; otherwise the parent
  // would survive and the release count below would be 1 instead of 2.
  Ref above = vornel::above(child);
  EXPECT_EQ(above.get(), parent_handle);
  EXPECT_EQ(above.class_of(), cls("Thing"));
  above.reset();

  child.reset();  // the child's handle goes, then the parent's it held
  EXPECT_EQ(released(), 2);
  EXPECT_EQ(stats().live_objects, 0);
}

TEST_F(Runtime, OrphanedChildGetsAHandleAtTheTop) {
  Ref keeper = make("Thing");
  {
    // Both Refs end with this block, the child's before the parent's, as locals are destroyed in
    // reverse order. What lasts is the child object, which the keeper's items still refer to.
    Ref parent = make("Thing");
    Ref child = vornel::invoke(parent, "make_child", {}).as_handle();
    vornel::set(keeper, "items", Value::from_handles({child}));
  }
  // The parent is gone; the child lives on in the keeper's items, with no parent.
  EXPECT_EQ(stats().live_objects, 2);
  Value items = vornel::get(keeper, "items");
  ASSERT_EQ(items.as_handles().size(), 1u);
  // Reading the items gives a handle for the child again, but with no parent left it stands at the
  // top and above() returns an empty Ref.
  EXPECT_FALSE(vornel::above(items.as_handles()[0]));
  // An empty result means that there is no parent, so asking about no handle at all has to be an
  // Error to be told apart from it.
  EXPECT_THROW(vornel::above(Ref()), Error);
  EXPECT_THROW(vornel::below(Ref()), Error);
}

}  // namespace
