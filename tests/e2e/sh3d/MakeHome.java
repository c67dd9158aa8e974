// A home made by Sweet Home 3D's own classes, saved as the designer saves
// it: an L-shaped house with joined walls, a sloping and an arched wall, a
// partition, doors, a window, a turned table whose top is set red on its
// model's material and a mirrored bed from the designer's catalogue, a
// green baseboard along the front wall, the observer and one stored
// viewpoint. With a
// number N it makes N x N such rooms side by side instead, to time a large
// home; with "arch", a room closed by an arched wall joined at both ends,
// with a window across the arc and windows and a door of round and arched
// outlines. It prints the designer's own outline of each wall, one corner
// "x y" a line, for the import to be compared with.
import com.eteks.sweethome3d.io.DefaultFurnitureCatalog;
import com.eteks.sweethome3d.io.HomeFileRecorder;
import com.eteks.sweethome3d.model.*;
import java.util.Arrays;

public class MakeHome {
    static FurnitureCatalog catalog = new DefaultFurnitureCatalog();

    static CatalogPieceOfFurniture find(String name) {
        for (FurnitureCategory category : catalog.getCategories())
            for (CatalogPieceOfFurniture piece : category.getFurniture())
                if (piece.getName().equals(name)) return piece;
        throw new IllegalArgumentException("the catalogue has no " + name);
    }

    static HomePieceOfFurniture place(Home home, String name, float x, float y, float angle) {
        CatalogPieceOfFurniture from = find(name);
        HomePieceOfFurniture piece = from instanceof DoorOrWindow
            ? new HomeDoorOrWindow((DoorOrWindow) from) : new HomePieceOfFurniture(from);
        piece.setX(x);
        piece.setY(y);
        piece.setAngle(angle);
        home.addPieceOfFurniture(piece);
        return piece;
    }

    static Wall[] loop(Home home, float[][] corners, float thickness) {
        Wall[] walls = new Wall[corners.length];
        for (int i = 0; i < corners.length; i++) {
            float[] a = corners[i], b = corners[(i + 1) % corners.length];
            walls[i] = new Wall(a[0], a[1], b[0], b[1], thickness, 250);
            home.addWall(walls[i]);
        }
        for (int i = 0; i < walls.length; i++) {
            walls[i].setWallAtEnd(walls[(i + 1) % walls.length]);
            walls[(i + 1) % walls.length].setWallAtStart(walls[i]);
        }
        return walls;
    }

    static void house(Home home) {
        float[][] corners = {{0, 0}, {600, 0}, {600, 300}, {350, 300}, {350, 500}, {0, 500}};
        Wall[] walls = loop(home, corners, 20);
        walls[0].setLeftSideColor(0xFFB03030);
        walls[0].setRightSideBaseboard(Baseboard.getInstance(1, 10, 0xFF00FF00, null));
        walls[1].setHeightAtEnd(300f);
        home.addWall(new Wall(350, 0, 350, 300, 10, 250));
        Wall arc = new Wall(600, 300, 600, 500, 15, 200);
        arc.setArcExtent((float) (Math.PI / 2));
        home.addWall(arc);
        Room room = new Room(corners);
        room.setFloorColor(0xFF806040);
        home.addRoom(room);
        place(home, "Door", 150, 0, 0);
        place(home, "Window", 600, 150, (float) (Math.PI / 2));
        place(home, "Door", 350, 150, (float) (Math.PI / 2));
        // "lighttannew" is the top of the catalogue's table model.
        place(home, "Table", 180, 250, 0.5f).setModelMaterials(
            new HomeMaterial[] {new HomeMaterial("lighttannew", 0xFFFF0000, null, null)});
        place(home, "Bed 140x190", 470, 150, (float) Math.PI).setModelMirrored(true);
        ObserverCamera observer = home.getObserverCamera();
        observer.setX(100);
        observer.setY(450);
        observer.setYaw((float) (Math.PI * 1.2));
        observer.setPitch(0.2f);
        home.setCamera(observer);
        Camera bedroom = observer.clone();
        bedroom.setName("Bedroom");
        bedroom.setX(550);
        bedroom.setY(250);
        bedroom.setYaw((float) (Math.PI * 0.8));
        home.setStoredCameras(Arrays.asList(bedroom));
    }

    static void arch(Home home) {
        float[][] corners = {{0, 0}, {400, 0}, {400, 400}, {0, 400}};
        Wall[] walls = loop(home, corners, 20);
        walls[1].setArcExtent((float) (Math.PI / 2));
        // Red outside, green inside: the walls' silhouettes can be told
        // from each other and from the sky in any renderer's picture.
        for (Wall wall : walls) {
            wall.setLeftSideColor(0xFFC03030);
            wall.setRightSideColor(0xFF30A030);
        }
        walls[0].setTopColor(0xFF2040C0);
        home.addRoom(new Room(corners));
        // The arc bulges away from its centre (200, 200), 282.8 cm out.
        place(home, "Window", 482.84f, 200, (float) (Math.PI / 2));
        place(home, "Half round window", 200, 0, 0);
        place(home, "Round window", 200, 400, (float) Math.PI);
        place(home, "Rounded door", 0, 200, (float) (-Math.PI / 2));
        ObserverCamera observer = home.getObserverCamera();
        // Outside, up high to the south-east, looking down at the arc, the
        // walls' tops and the windows.
        observer.setX(650);
        observer.setY(700);
        observer.setZ(400);
        observer.setYaw(2.43f);
        observer.setPitch(0.45f);
        home.setCamera(observer);
    }

    static void grid(Home home, int n) {
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                float x = i * 400, y = j * 400;
                loop(home, new float[][] {{x, y}, {x + 400, y}, {x + 400, y + 400}, {x, y + 400}}, 10);
                home.addRoom(new Room(new float[][] {{x, y}, {x + 400, y}, {x + 400, y + 400}, {x, y + 400}}));
                place(home, "Door", x + 200, y, 0);
                place(home, "Window", x + 400, y + 200, (float) (Math.PI / 2));
                place(home, "Table", x + 150, y + 150, 0.3f);
                place(home, "Bed 140x190", x + 250, y + 250, 0);
            }
        }
    }

    public static void main(String[] args) throws Exception {
        Home home = new Home(250);
        if (args.length > 1 && args[1].equals("arch")) {
            arch(home);
        } else if (args.length > 1) {
            grid(home, Integer.parseInt(args[1]));
        } else {
            house(home);
        }
        new HomeFileRecorder(0, false, null, false, true).writeHome(home, args[0]);
        for (Wall wall : home.getWalls())
            for (float[] p : wall.getPoints()) System.out.println(p[0] + " " + p[1]);
    }
}
