// Reads the built LV2 bundle's description with lilv, as LV2 hosts read it, and
// checks what a host menu shows for each enumerated parameter. This program links the
// system's lilv and nothing of JUCE (JUCE's LV2 hosting carries its own copy of lilv,
// so the two cannot share one program).
#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
    constexpr const char* lv2Core = "http://lv2plug.in/ns/lv2core#";

    struct Label
    {
        std::string text;
        float value;
    };

    /** One parameter marked lv2:enumeration, as declared in the bundle. */
    struct EnumeratedParameter
    {
        std::string id;   // the part of the parameter's URI after the plug-in's URI and ':'
        float minimum, maximum;
        std::vector<Label> labels;
    };

    struct NodeDeleter  { void operator() (LilvNode* node) const  { lilv_node_free (node); } };
    struct NodesDeleter { void operator() (LilvNodes* nodes) const { lilv_nodes_free (nodes); } };
    struct WorldDeleter { void operator() (LilvWorld* world) const { lilv_world_free (world); } };
    using Node = std::unique_ptr<LilvNode, NodeDeleter>;
    using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;

    class BuiltBundle
    {
    public:
        BuiltBundle()
        {
            const Node bundle { lilv_new_file_uri (world.get(), nullptr, (std::string (ZEVRA_LV2_BUNDLE) + "/").c_str()) };
            lilv_world_load_bundle (world.get(), bundle.get());
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uri (ZEVRA_LV2_URI).get());
        }

        const LilvPlugin* plugin = nullptr;

        /** Every parameter the plug-in lets a host write that is marked lv2:enumeration. */
        std::vector<EnumeratedParameter> enumeratedParameters() const
        {
            std::vector<EnumeratedParameter> found;
            const Nodes writable { lilv_plugin_get_value (plugin, uri ("http://lv2plug.in/ns/ext/patch#writable").get()) };
            const auto portProperty = core ("portProperty"), enumeration = core ("enumeration");
            const std::string prefix = std::string (ZEVRA_LV2_URI) + ":";

            LILV_FOREACH (nodes, i, writable.get())
            {
                const auto* parameter = lilv_nodes_get (writable.get(), i);

                if (! lilv_world_ask (world.get(), parameter, portProperty.get(), enumeration.get()))
                    continue;

                const std::string parameterUri = lilv_node_as_uri (parameter);
                EnumeratedParameter entry { parameterUri.rfind (prefix, 0) == 0 ? parameterUri.substr (prefix.size()) : parameterUri,
                                            number (parameter, "minimum"), number (parameter, "maximum"), {} };

                const Nodes points { lilv_world_find_nodes (world.get(), parameter, core ("scalePoint").get(), nullptr) };

                LILV_FOREACH (nodes, p, points.get())
                {
                    const auto* point = lilv_nodes_get (points.get(), p);
                    const Node label { lilv_world_get (world.get(), point, uri ("http://www.w3.org/2000/01/rdf-schema#label").get(), nullptr) };
                    const Node value { lilv_world_get (world.get(), point, uri ("http://www.w3.org/1999/02/22-rdf-syntax-ns#value").get(), nullptr) };
                    entry.labels.push_back ({ label != nullptr ? lilv_node_as_string (label.get()) : "",
                                              value != nullptr ? lilv_node_as_float (value.get()) : -1.0e9f });
                }

                found.push_back (entry);
            }

            return found;
        }

    private:
        Node uri (const char* text) const     { return Node { lilv_new_uri (world.get(), text) }; }
        Node core (const char* name) const    { return uri ((std::string (lv2Core) + name).c_str()); }

        float number (const LilvNode* subject, const char* name) const
        {
            const Node value { lilv_world_get (world.get(), subject, core (name).get(), nullptr) };
            return value != nullptr ? lilv_node_as_float (value.get()) : -1.0e9f;
        }

        std::unique_ptr<LilvWorld, WorldDeleter> world { lilv_world_new() };
    };
}

class Lv2EnumeratedParameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (bundle.plugin, nullptr) << "no plug-in " << ZEVRA_LV2_URI << " in " << ZEVRA_LV2_BUNDLE;
        parameters = bundle.enumeratedParameters();
    }

    BuiltBundle bundle;
    std::vector<EnumeratedParameter> parameters;
};

// Every choice and switch reaches the host as a menu; the other parameters are continuous.
TEST_F (Lv2EnumeratedParameters, AreTheChoicesAndSwitches)
{
    std::set<std::string> ids;

    for (const auto& parameter : parameters)
        ids.insert (parameter.id);

    EXPECT_EQ (ids, (std::set<std::string> { "bypassOn", "zevraSwitch", "limiterButton", "channelMode",
                                             "filterButton", "wetPolarity" }));
}

// A host sends a label's value as the parameter's value: each label needs its own value,
// inside the parameter's declared range.
TEST_F (Lv2EnumeratedParameters, LabelsHaveDistinctValuesInsideTheRange)
{
    for (const auto& parameter : parameters)
    {
        SCOPED_TRACE (parameter.id);
        ASSERT_GE (parameter.labels.size(), 2u);
        EXPECT_LT (parameter.minimum, parameter.maximum);

        std::set<float> values;
        std::set<std::string> texts;

        for (const auto& label : parameter.labels)
        {
            EXPECT_GE (label.value, parameter.minimum) << label.text;
            EXPECT_LE (label.value, parameter.maximum) << label.text;
            values.insert (label.value);
            texts.insert (label.text);
        }

        EXPECT_EQ (values.size(), parameter.labels.size());
        EXPECT_EQ (texts.size(), parameter.labels.size());
    }
}

// The plug-in reads an incoming value as a real value of the range, where a choice's
// value is its index: each label carries the index of the choice it names.
TEST_F (Lv2EnumeratedParameters, LabelsCarryTheIndexOfTheirChoice)
{
    const std::map<std::string, std::map<std::string, float>> expected {
        { "limiterButton", { { "Off", 0.0f }, { "Safe", 1.0f }, { "Aggro", 2.0f } } },
        { "zevraSwitch",   { { "ZEVRA", 0.0f }, { "DERIVUR", 1.0f } } },
        { "wetPolarity",   { { "Off", 0.0f }, { "On", 1.0f } } },
    };

    for (const auto& parameter : parameters)
    {
        const auto row = expected.find (parameter.id);

        if (row == expected.end())
            continue;

        std::map<std::string, float> found;

        for (const auto& label : parameter.labels)
            found[label.text] = label.value;

        EXPECT_EQ (found, row->second) << parameter.id;
    }
}
