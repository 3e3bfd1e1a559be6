# The Windows Installer package, made with wixl (from msitools, installed by
# scripts/bootstrap): vessik_msi.

# The upgrade code of every Vessik package, never to change: a newer
# package finds an older one by it. Product codes are derived from it and the
# version, so one version always builds with one product code.
set(VESSIK_UPGRADE_CODE 42C9FFD7-CD55-4126-A5FE-1FA77E3BE9DC)

# What wixl leaves out of Vessik.wxs, written into the package's tables
# afterwards with msibuild: the service's vital flag (ErrorControl
# msidbServiceInstallErrorControlVital, 0x8000, with normal), the rollback and
# commit custom actions' scheduling (wixl writes every action of
# Execute="rollback" or "commit" as an immediate one: type 18 exe from an
# installed file, +0x40 return ignored, +0x800 no impersonation, +0x400 in the
# script, +0x100 rollback or +0x200 commit), and the message file's registry
# type (a value written "#%..." is REG_EXPAND_SZ).
set(VESSIK_MSI_FIXES
  "UPDATE ServiceInstall SET ErrorControl = 32769 WHERE ServiceInstall = 'SVessik'"
  "UPDATE CustomAction SET Type = 3410 WHERE Action = 'RestoreConfiguration'"
  "UPDATE CustomAction SET Type = 3666 WHERE Action = 'ForgetConfiguration'"
  "UPDATE Registry SET Value = '#%[#VessikExe]' WHERE Name = 'EventMessageFile'")

# vessik_msi(target output version service agent check step): builds the
# package `output` of the given version from the four executable targets,
# installed as Vessik.exe, VessikAgent.exe, VessikCheck.exe and
# VessikInstallStep.exe. Tests build packages of other versions, and from
# test builds of the service.
function(vessik_msi target output version service agent check step)
  find_program(VESSIK_WIXL wixl REQUIRED)
  find_program(VESSIK_MSIBUILD msibuild REQUIRED)
  set(fixes)
  foreach(fix IN LISTS VESSIK_MSI_FIXES)
    list(APPEND fixes -q ${fix})
  endforeach()
  get_filename_component(name ${output} NAME_WE)
  string(UUID product_code NAMESPACE ${VESSIK_UPGRADE_CODE} NAME "${name} ${version}"
         TYPE SHA1 UPPER)
  set(wxs ${PROJECT_SOURCE_DIR}/packaging/windows/Vessik.wxs)
  # wixl takes the package's files by names relative to where it runs, so it
  # runs in a folder that holds them under their installed names.
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target}.files)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${service}> ${stage}/Vessik.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${agent}> ${stage}/VessikAgent.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${check}> ${stage}/VessikCheck.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${step}> ${stage}/VessikInstallStep.exe
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${VESSIK_WIXL} --arch x86
      -D Version=${version} -D ProductCode=${product_code}
      -D UpgradeCode=${VESSIK_UPGRADE_CODE} -o ${output} ${wxs}
    COMMAND ${VESSIK_MSIBUILD} ${output} ${fixes}
    DEPENDS ${service} ${agent} ${check} ${step} ${wxs}
    COMMENT "Packaging ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
