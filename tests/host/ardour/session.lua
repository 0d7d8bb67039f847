-- One phase of the plug-in's round trip through a headless Ardour 7 session, run by
-- round-trip.sh through Ardour's Lua session tool. Set by the environment:
--   RT_PHASE   create | insert | default | render | verify
--   RT_DIR     session folder, RT_NAME session name, RT_RATE sample rate
--   RT_TYPE    LV2 | VST3, RT_PLUGIN the LV2 URI or the VST3 name
--   RT_PARAM   control to set (render); RT_VALUE its value. The verify phase reads
--              no control: it reopens the saved session, fails when the track holds
--              no plug-in, names the one it holds and renders; whether the state came
--              back is the wrapper's comparison of that render with the render phase's.
--   RT_FRAMES  input length in samples, RT_PRE silent lead-in in samples
-- Lines starting with "RT:" are what the wrapper reads.
--
-- The sound is rendered with Ardour's bounce (the track's region through its
-- processors, the plug-in included, on this thread), not with its export. The export
-- of Ardour 7.3's session tool corrupts the tool's own heap: glibc aborts with
-- "free(): invalid size" or "munmap_chunk(): invalid pointer" while the session's
-- export objects are destroyed, or the tool dies of a segmentation fault: in a fifth
-- of the runs or in every one, as the machine's load and the bundles on LV2_PATH
-- change the odds. It does so with no plug-in on the track and no LV2 bundle on the
-- path, with a display and without one. The bounce renders the same chain without
-- the export's machinery.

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

-- Renders the region's span through the track's processors up to its main outputs
-- (the plug-in, then the fader at 0 dB) into new files in the session, named after
-- the phase; prints each channel's file. Nothing of it is saved.
local function render ()
	local t = the_track ()
	local region = t:bounce_range (pre, pre + frames, ARDOUR.InterThreadInfo (), t:main_outs (), false, "rt-" .. phase)
	if region:isnil () then fail ("the " .. phase .. " render failed") end
	for i = 0, region:to_audioregion ():n_channels () - 1 do
		print ("RT: rendered " .. i .. " " .. region:source (i):to_filesource ():path ())
	end
end

-- Polls until done () is true, at most seconds long; the engine's threads run meanwhile.
local function wait_until (done, seconds, what)
	for _ = 1, seconds * 20 do
		if done () then return end
		ARDOUR.LuaAPI.usleep (50000)
	end
	fail (what)
end

if phase == "create" then
	-- A stereo track holding one region; the wrapper swaps its two sources for the input.
	create_session (dir, name, rate)
	if Session == nil then print ("RT: FAIL create_session"); os.exit (1) end
	local t = Session:new_audio_track (2, 2, nil, 1, "T", -1, ARDOUR.TrackMode.Normal, true, false):front ()
	t:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record (false)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	-- Half a second of take; on a loaded machine the transport starts and the take's
	-- region appears late, so wait for each rather than for a fixed time.
	wait_until (function () return Session:transport_sample () >= rate / 2 end, 60, "the transport did not roll")
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait_until (function () return not Session:transport_rolling () end, 60, "the transport did not stop")
	t:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
	Session:disable_record (false, false)
	wait_until (function () return t:playlist ():n_regions () > 0 end, 60, "the placeholder recording made no region")
	if t:playlist ():n_regions () ~= 1 then
		fail ("the placeholder recording made " .. t:playlist ():n_regions () .. " regions")
	end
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
	render () -- the plug-in at its defaults

elseif phase == "render" then
	open_session ()
	if param ~= nil then
		local c = find_control (the_plugin (), param)
		c:set_value (value, PBD.GroupControlDisposition.NoGroup)
		ARDOUR.LuaAPI.usleep (200000) -- the engine hands the change to the plug-in
		print (string.format ("RT: set '%s' = %g", c:name (), value))
	end
	save ()
	render ()

elseif phase == "verify" then
	open_session ()
	print ("RT: reloaded " .. ptype .. " '" .. the_plugin ():to_insert ():plugin (0):name () .. "'")
	render ()

else
	print ("RT: FAIL unknown RT_PHASE '" .. tostring (phase) .. "'")
	os.exit (2)
end

close_session ()
