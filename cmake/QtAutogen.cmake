# Moc and uic run only for a target that has something for them. A target with
# AUTOMOC or AUTOUIC on gets a scan step of its own, and with AUTOMOC a
# mocs_compilation.cpp to compile even when that file is empty; an empty file
# still loads the whole precompiled header (in the sanitized tree, the
# program's instrumented one), seconds of a core each. Across the tests and
# libraries that need neither, this was more than a tenth of the build.
#
# AUTOMOC reads a target's sources, the header beside each source (same name,
# also with _p) and any header listed among the sources, for the macros in
# AUTOMOC_MACRO_NAMES and for moc output included by hand; AUTOUIC looks in the
# same files for an included ui_*.h. The same files are read here, and what
# none of them asks for is turned off. A source that does not exist yet (a
# generated one) leaves both on. A mistake here fails the build (no vtable for
# a class, no ui_*.h to include), never silently.
function(cq_autogen_only_where_needed target)
  get_target_property(automoc ${target} AUTOMOC)
  get_target_property(autouic ${target} AUTOUIC)
  if(NOT automoc AND NOT autouic)
    return()
  endif()
  get_target_property(macros ${target} AUTOMOC_MACRO_NAMES)
  if(NOT macros)
    set(macros Q_OBJECT Q_GADGET Q_NAMESPACE)
  endif()
  list(JOIN macros "|" moc_pattern)
  set(include "#[ \t]*include[ \t]*[\"<]([^\">]*/)?")
  set(moc_pattern "(${moc_pattern})|${include}(moc_[^\">]*|[^\">]*\\.moc)[\">]")
  set(uic_pattern "${include}ui_[^\">]*[\">]")

  set(moc_needed OFF)
  set(uic_needed OFF)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<TARGET_OBJECTS:")
      continue()
    endif()
    if(source MATCHES "\\$<")
      return()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
    if(NOT EXISTS "${path}")
      return()
    endif()
    if(path MATCHES "\\.ui$")
      set(uic_needed ON)
    endif()
    set(files "${path}")
    if(path MATCHES "^(.*)\\.(cpp|cc|cxx|c\\+\\+|C|mm)$")
      foreach(ext IN ITEMS h hh hpp hxx h++ H)
        list(APPEND files "${CMAKE_MATCH_1}.${ext}" "${CMAKE_MATCH_1}_p.${ext}")
      endforeach()
    endif()
    foreach(file IN LISTS files)
      if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}" AND NOT file MATCHES "\\.(ui|qrc)$")
        file(STRINGS "${file}" found REGEX "${moc_pattern}")
        if(found)
          set(moc_needed ON)
        endif()
        file(STRINGS "${file}" found REGEX "${uic_pattern}")
        if(found)
          set(uic_needed ON)
        endif()
      endif()
    endforeach()
  endforeach()
  if(NOT moc_needed)
    set_property(TARGET ${target} PROPERTY AUTOMOC OFF)
  endif()
  if(NOT uic_needed)
    set_property(TARGET ${target} PROPERTY AUTOUIC OFF)
  endif()
endfunction()
