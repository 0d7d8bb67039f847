# Run as a script after JUCE's LV2 helper has written the bundle's dsp.ttl:
#   cmake -DZEVRA_LV2_TTL=<bundle>/dsp.ttl -P ZevraLv2ScalePoints.cmake
#
# JUCE 7.0.5's LV2 wrapper declares each parameter with its real range (a choice of
# three: minimum 0, maximum 2) and reads a value sent by the host as a real value in
# that range, but labels an enumerated parameter's choices with normalised values
# (0, 0.5, 1). A host menu then sends 1 for the third choice, which the plug-in
# reads as the second. This rewrites the labels' values to the real ones: choice i of
# n sits at minimum + i * (maximum - minimum) / (n - 1). Running it again on a
# corrected file changes nothing.
#
# Only whole-number ranges split into whole steps (choices, switches, integers) are
# corrected; anything else stops the build instead of shipping labels a host would
# misread.
cmake_minimum_required(VERSION 3.22)

if(NOT ZEVRA_LV2_TTL OR NOT EXISTS "${ZEVRA_LV2_TTL}")
    message(FATAL_ERROR "ZevraLv2ScalePoints: no dsp.ttl at '${ZEVRA_LV2_TTL}'")
endif()

file(READ "${ZEVRA_LV2_TTL}" _rest)

set(_enumeration_marker "lv2:portProperty lv2:enumeration")
set(_value_marker "\n\t\trdf:value ")
set(_number "-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?")
set(_corrected "")
set(_count 0)

while(TRUE)
    string(FIND "${_rest}" "${_enumeration_marker}" _at)

    if(_at EQUAL -1)
        break()
    endif()

    # Everything up to the marker belongs to the parameter's statement: it ends with
    # the parameter's range.
    string(SUBSTRING "${_rest}" 0 ${_at} _head)
    string(SUBSTRING "${_rest}" ${_at} -1 _rest)

    string(FIND "\n${_head}" "\nplug:" _name_at REVERSE)
    string(SUBSTRING "\n${_head}" ${_name_at} -1 _statement_head)
    string(REGEX MATCH "^\nplug:([^\n]+)" _ "${_statement_head}")
    set(_name "${CMAKE_MATCH_1}")

    if(NOT _statement_head MATCHES "\tlv2:minimum (${_number}) ;\n\tlv2:maximum (${_number})[\t ]*;\n\t$")
        message(FATAL_ERROR "ZevraLv2ScalePoints: no range found for enumerated parameter '${_name}'")
    endif()

    set(_minimum "${CMAKE_MATCH_1}")
    set(_maximum "${CMAKE_MATCH_4}")

    # The statement ends after its last label: "] ." at the end of a line.
    string(FIND "${_rest}" "] .\n" _end)

    if(_end EQUAL -1)
        message(FATAL_ERROR "ZevraLv2ScalePoints: the labels of '${_name}' never end")
    endif()

    string(SUBSTRING "${_rest}" 0 ${_end} _labels)
    string(SUBSTRING "${_rest}" ${_end} -1 _rest)

    string(REGEX MATCHALL "\n\t\trdf:value [^ \n;]+" _values "${_labels}")
    list(LENGTH _values _num_labels)

    if(NOT _minimum MATCHES "^-?[0-9]+$" OR NOT _maximum MATCHES "^-?[0-9]+$" OR _num_labels LESS 2)
        message(FATAL_ERROR "ZevraLv2ScalePoints: '${_name}' (${_num_labels} labels over ${_minimum}..${_maximum}) "
                            "is not a whole-number range")
    endif()

    math(EXPR _span "${_maximum} - (${_minimum})")
    math(EXPR _last_index "${_num_labels} - 1")
    math(EXPR _remainder "${_span} % ${_last_index}")

    if(NOT _remainder EQUAL 0)
        message(FATAL_ERROR "ZevraLv2ScalePoints: ${_num_labels} labels do not split '${_name}' "
                            "(${_minimum}..${_maximum}) into whole steps")
    endif()

    math(EXPR _step "${_span} / ${_last_index}")

    # Each label's value line, in the order the wrapper wrote them (choice 0 first).
    set(_rebuilt "")
    set(_index 0)

    while(TRUE)
        string(FIND "${_labels}" "${_value_marker}" _value_at)

        if(_value_at EQUAL -1)
            break()
        endif()

        string(LENGTH "${_value_marker}" _marker_length)
        math(EXPR _value_start "${_value_at} + ${_marker_length}")
        string(SUBSTRING "${_labels}" 0 ${_value_start} _before)
        string(SUBSTRING "${_labels}" ${_value_start} -1 _labels)
        string(FIND "${_labels}" " ;" _value_end)
        string(SUBSTRING "${_labels}" ${_value_end} -1 _labels)

        math(EXPR _real "${_minimum} + ${_index} * ${_step}")
        string(APPEND _rebuilt "${_before}${_real}")
        math(EXPR _index "${_index} + 1")
    endwhile()

    string(APPEND _corrected "${_head}${_rebuilt}${_labels}")
    math(EXPR _count "${_count} + 1")
endwhile()

string(APPEND _corrected "${_rest}")
file(READ "${ZEVRA_LV2_TTL}" _original)

if(NOT _corrected STREQUAL _original)
    file(WRITE "${ZEVRA_LV2_TTL}" "${_corrected}")
endif()

message(STATUS "ZevraLv2ScalePoints: real label values for ${_count} enumerated parameters in ${ZEVRA_LV2_TTL}")
