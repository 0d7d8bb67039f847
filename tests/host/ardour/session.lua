-- One phase of the plug-in's round trip through a headless Ardour 7 session, run by
-- round-trip.sh through Ardour's Lua session tool. Set by the environment:
--   RT_PHASE   create | insert | default | render | verify
--   RT_DIR     session folder, RT_NAME session name, RT_RATE sample rate
--   RT_TYPE    LV2 | VST3, RT_PLUGIN the LV2 URI or the VST3 name
--   RT_PARAM   control to set (render) and to check (verify); RT_VALUE its value
--   RT_FRAMES  input length in samples, RT_PRE silent lead-in in samples
--   RT_OUTDIR  export folder, RT_PRESET export preset UUID
-- Lines starting with "RT:" are what the wrapper reads.
--
-- Each phase is a process of its own that exports at most once. Ardour 7's session
-- tool corrupts its own heap when one process exports twice: glibc then aborts with
-- "free(): invalid size" or "munmap_chunk(): invalid pointer", or the process dies of
-- a segmentation fault, in the second export, the save or the session's teardown, with
-- any plug-in (Ardour's own a-EQ included), with a display or without one.

local function env (k, d) local v = os.getenv (k); if v == nil or v == "" then return d end return v end
local phase  = env ("RT_PHASE")
local dir    = env ("RT_DIR")
local name   = env ("RT_NAME", "round-trip")
local rate   = tonumber (env ("RT_RATE", "48000"))
local ptype  = env ("RT_TYPE", "LV2")
local plugin = env ("RT_PLUGIN")
local param  = env ("RT_PARAM")
local value  = tonumber (env ("RT_VALUE", "0"))
local frames = tonumber (env ("RT_FRAMES", "0"))
local pre    = tonumber (env ("RT_PRE", "0"))

local function fail (msg) print ("RT: FAIL " .. msg); close_session (); os.exit (1) end

ARDOUR.config ():set_hide_dummy_backend (false)
assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "cannot select the None (Dummy) backend")

local function open_session ()
	load_session (dir, name)
	if Session == nil then print ("RT: FAIL load_session"); os.exit (1) end
end

local function save ()
	Session:save_state ("", false, false, false, false, false)
	print ("RT: saved")
end

local function the_track ()
	local t = Session:route_by_name ("T")
	if t:isnil () then fail ("track T not found") end
	return t:to_track ()
end

local function the_plugin ()
	local proc = the_track ():nth_plugin (0)
	if proc:isnil () or proc:to_insert ():isnil () then fail ("no plug-in on the track") end
	return proc
end

-- The control whose name is key, or ends in ":key" / "#key" (LV2 properties and ports).
local function find_control (proc, key)
	local a = proc:to_automatable ()
	local lkey = string.lower (key)
	local names = {}
	for p in a:all_automatable_params ():iter () do
		local c = a:automation_control (p, false)
		if not c:isnil () then
			local n = string.lower (c:name ())
			names[#names + 1] = c:name ()
			if n == lkey or n:sub (-#lkey - 1) == ":" .. lkey or n:sub (-#lkey - 1) == "#" .. lkey then
				return c
			end
		end
	end
	fail ("no control '" .. key .. "'; there are: " .. table.concat (names, ", "))
end

local function export (tag)
	local e = Session:simple_export ()
	e:set_folder (env ("RT_OUTDIR") .. "/" .. tag)
	e:set_name ("out-" .. tag)
	e:set_range (0, pre + frames)
	if not e:set_preset (env ("RT_PRESET")) then fail ("export preset not found") end
	if not e:check_outputs () then fail ("the master bus has no outputs to export") end
	if not e:run_export () then fail ("export " .. tag .. " failed") end
	print ("RT: exported " .. tag)
end

if phase == "create" then
	-- A stereo track holding one region; the wrapper swaps its two sources for the input.
	create_session (dir, name, rate)
	if Session == nil then print ("RT: FAIL create_session"); os.exit (1) end
	local t = Session:new_audio_track (2, 2, nil, 1, "T", -1, ARDOUR.TrackMode.Normal, true, false):front ()
	t:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record (false)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep (500000)
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep (300000)
	t:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
	Session:disable_record (false, false)
	if t:playlist ():n_regions () ~= 1 then fail ("the placeholder recording failed") end
	for r in t:playlist ():region_list ():iter () do
		for i = 0, 1 do print ("RT: source " .. i .. " " .. r:source (i):to_filesource ():path ()) end
	end
	save ()

elseif phase == "insert" then
	-- The region covers the whole input after the lead-in, without fades; the plug-in
	-- goes first on the track.
	open_session ()
	local t = the_track ()
	for r in t:playlist ():region_list ():iter () do
		r:set_length (Temporal.timecnt_t (r:source (0):length ():samples ()))
		local ar = r:to_audioregion ()
		ar:set_fade_in_active (false)
		ar:set_fade_out_active (false)
		r:set_position (Temporal.timepos_t (pre))
	end
	local range = Session:locations ():session_range_location ()
	if range then range:set_end (Temporal.timepos_t (pre + frames), false) end
	local types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }
	local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin, types[ptype], "")
	if proc:isnil () then fail ("plug-in not found: " .. ptype .. " " .. plugin) end
	if t:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("could not insert the plug-in") end
	print ("RT: inserted " .. ptype .. " '" .. proc:to_insert ():plugin (0):name () .. "'")
	save ()

elseif phase == "default" then
	open_session ()
	export ("default") -- the plug-in at its defaults; not saved

elseif phase == "render" then
	open_session ()
	if param ~= nil then
		local c = find_control (the_plugin (), param)
		c:set_value (value, PBD.GroupControlDisposition.NoGroup)
		ARDOUR.LuaAPI.usleep (200000) -- the engine hands the change to the plug-in
		print (string.format ("RT: set '%s' = %g", c:name (), value))
	end
	save ()
	export ("render")

elseif phase == "verify" then
	open_session ()
	print ("RT: reloaded " .. ptype .. " '" .. the_plugin ():to_insert ():plugin (0):name () .. "'")
	export ("reload") -- not saved

else
	print ("RT: FAIL unknown RT_PHASE '" .. tostring (phase) .. "'")
	os.exit (2)
end

close_session ()
